// Labels of parts (LabelSet.h).
#include "bench/LabelSet.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>

#include "bench/FlatIndex.h"
#include "bench/NameParts.h"

namespace quorl::chart {

namespace {

bool endsWithEllipsis(std::string_view t) {
  return t.size() >= kEllipsis.size() && findCut(t, t.size() - kEllipsis.size()) != std::string_view::npos;
}

uint64_t hashOfIds(const uint32_t* ids, uint32_t n) {
  uint64_t h = 0;
  for (uint32_t k = 0; k < n; ++k) h = (h ^ ids[k]) * 0x9E3779B97F4A7C15ull;
  return mix(h);
}

uint64_t hashOfText(std::string_view text) { return mix(std::hash<std::string_view>()(text)); }

// Distinct texts of one kind of part, id 0 the empty one. The texts live in
// a deque, so that the views of them stay where they are as it grows.
struct KindTexts {
  std::deque<std::string> texts{std::string()};
  std::unordered_map<std::string_view, uint32_t> idOf{{std::string_view(), 0}};
  std::unique_ptr<NameParts> parts;  // of texts 1 on, made on first need
  std::vector<std::optional<NameParts::Form>> shortest;  // by id, at `shortestMeasure`
  TextMeasure shortestMeasure{0, 0};
  std::string shortestAfter;
  bool tells = false;  // its texts differ from item to item
  std::vector<int64_t> widths;  // by id, at `widthMeasure` (-1 not measured)
  TextMeasure widthMeasure{0, 0};

  int64_t widthOf(uint32_t id, const TextMeasure& measure) {
    if (!(widthMeasure.size == measure.size && widthMeasure.perChar == measure.perChar) || widths.size() != texts.size()) {
      widths.assign(texts.size(), -1);
      widthMeasure = {measure.size, measure.perChar};
    }
    if (widths[id] < 0) widths[id] = TextMeasure{measure.size, measure.perChar}.widthOf(texts[id]);
    return widths[id];
  }

  // By the address of the text last added at it: callers add the same
  // few texts again and again, most often from the same place.
  FlatIndex byAddress;

  uint32_t idFor(std::string_view text) {
    const auto address = reinterpret_cast<uint64_t>(text.data());
    if (const uint32_t known = byAddress.find(address); known != FlatIndex::kNone && texts[known] == text) return known;
    const auto it = idOf.find(text);
    uint32_t id;
    if (it != idOf.end()) {
      id = it->second;
    } else {
      id = static_cast<uint32_t>(texts.size());
      idOf.emplace(texts.emplace_back(text), id);
      parts.reset();
    }
    if (!text.empty()) byAddress.set(address, id);
    return id;
  }
  const NameParts& names() {
    if (!parts) {
      std::vector<std::string_view> views(texts.begin() + 1, texts.end());
      parts = std::make_unique<NameParts>(views);
      shortest.clear();
      formsAt.clear();
      formsAmong.clear();
    }
    return *parts;
  }

  // A text's form among the kind's texts at a room, in a measure of its
  // own, made once: the rows of a group cut the same part at the same few
  // rooms again and again.
  std::unordered_map<uint64_t, NameParts::Form> formsAt;  // by id and room, at `formsMeasure`
  TextMeasure formsMeasure{0, 0};
  void formsIn(const TextMeasure& single) {
    names();
    if (!(formsMeasure.size == single.size && formsMeasure.perChar == single.perChar)) {
      formsAt.clear();
      formsAmong.clear();
      formsMeasure = {single.size, single.perChar};
    }
  }
  const NameParts::Form& formAt(uint32_t id, int64_t room, const TextMeasure& single) {
    formsIn(single);
    const auto at = static_cast<uint32_t>(std::clamp<int64_t>(room, INT32_MIN, INT32_MAX));
    const auto [it, added] = formsAt.try_emplace(uint64_t{id} << 32 | at);
    if (added) it->second = names().formOf(id - 1, room, formsMeasure, widthOf(id, formsMeasure));
    return it->second;
  }
  // The same, judged among the texts of `mates` (ids, sorted) alone.
  std::unordered_map<std::string, NameParts::Form> formsAmong;  // by id, room and mates, at `formsMeasure`
  const NameParts::Form& formAmong(uint32_t id, int64_t room, const TextMeasure& single,
                                   const std::vector<uint32_t>& mates, const NameParts::Judge& judge) {
    formsIn(single);
    thread_local std::string key;
    key.assign(reinterpret_cast<const char*>(&id), sizeof id).append(reinterpret_cast<const char*>(&room), sizeof room);
    key.append(reinterpret_cast<const char*>(mates.data()), mates.size() * sizeof(uint32_t));
    const auto [it, added] = formsAmong.try_emplace(key);
    if (added) it->second = names().formOf(id - 1, room, formsMeasure, widthOf(id, formsMeasure), judge);
    return it->second;
  }
  const NameParts::Form& shortestOf(uint32_t id, const TextMeasure& measure) {
    const NameParts& n = names();
    if (!(shortestMeasure == measure) || shortestAfter != measure.after || shortest.size() != texts.size()) {
      shortest.assign(texts.size(), std::nullopt);
      shortestMeasure = measure;
      shortestAfter.assign(measure.after);
      shortestMeasure.after = shortestAfter;
    }
    if (!shortest[id]) shortest[id] = n.shortest(id - 1, shortestMeasure, LabelSet::kFewestKept);
    return *shortest[id];
  }
};

}  // namespace

struct LabelSet::Data {
  std::vector<std::string> joints;
  uint32_t kinds = 0;
  uint32_t oneFormFrom = UINT32_MAX;  // the first kind of an item's tail
  std::vector<KindTexts> kindTexts;
  std::vector<uint32_t> parts;   // item * kinds + kind: the part's id in its kind
  // An item's label: its whole text and its width in the measure of
  // `made` (-1 not measured), and its form as made at the room of `made`,
  // with whether it tells the item apart there.
  struct Label {
    std::string whole;
    std::optional<DrawnForm> form;
    Told told = Told::apart;
    int64_t width = -1;
  };
  std::deque<Label> labels;  // by item; a deque, so that views of the wholes stay valid
  FlatIndex itemOf;  // by its parts' ids
  // Worked out by settle() once items were added: how many items have each
  // whole text (by the first item of it), and by item whether another of
  // other parts has the same, so that every text drawn for the one reads
  // as the other (its twin).
  FlatIndex firstOfWhole;
  std::vector<uint32_t> wholeCount;  // by item, of the first of its whole text
  std::vector<uint32_t> wholeAt;     // by item, its whole text's index among the distinct ones
  std::vector<uint32_t> firstItems;  // by that index, the first item of the text
  std::vector<uint8_t> twin;
  // The items holding each tail, and by item its tail (kNone: it has none).
  static constexpr uint32_t kNone = UINT32_MAX;
  std::vector<std::vector<uint32_t>> holders;
  std::vector<uint32_t> tailOf;
  bool settled = false;
  std::unique_ptr<NameParts> wholeNames;  // of the wholes, made where a form is cut (wholes())

  // What the labels' forms were made for: a room and a measure, the text
  // it measures after held here.
  struct Made {
    int64_t room = -1;
    int32_t size = 0;
    int64_t perChar = 0;
    std::string after;
    bool operator==(const Made&) const = default;
    bool sameMeasure(const Made& o) const { return size == o.size && perChar == o.perChar && after == o.after; }
    TextMeasure measure() const { return {size, perChar, after}; }
  };
  Made made;

  std::string_view whole(uint32_t item) const { return labels[item].whole; }

  void settle() {
    if (settled) return;
    settled = true;
    beginnings.clear();
    for (uint32_t k = 0; k < kinds; ++k) {
      // A kind tells when two items hold different texts of it.
      bool tells = false;
      for (size_t i = 1; i < labels.size() && !tells; ++i) tells = parts[i * kinds + k] != parts[k];
      kindTexts[k].tells = tells;
    }
    firstOfWhole.clear();
    wholeCount.assign(labels.size(), 0);
    wholeAt.assign(labels.size(), 0);
    firstItems.clear();
    for (uint32_t item = 0; item < labels.size(); ++item) {
      const std::string_view text = whole(item);
      const uint64_t h = hashOfText(text);
      uint32_t first = firstOfWhole.findWhere(h, [&](uint32_t e) { return whole(e) == text; });
      if (first == FlatIndex::kNone) {
        firstOfWhole.add(h, first = item);
        wholeAt[item] = static_cast<uint32_t>(firstItems.size());
        firstItems.push_back(item);
      }
      wholeAt[item] = wholeAt[first];
      ++wholeCount[first];
    }
    twin.clear();
    for (uint32_t item = 0; item < labels.size(); ++item) twin.push_back(wholeCount[firstItems[wholeAt[item]]] > 1);
    holders.clear();
    tailOf.assign(labels.size(), kNone);
    if (oneFormFrom < kinds) {
      FlatIndex tails;
      const uint32_t n = kinds - oneFormFrom;
      for (uint32_t item = 0; item < labels.size(); ++item) {
        const uint32_t* tail = &parts[size_t{item} * kinds + oneFormFrom];
        if (std::all_of(tail, tail + n, [](uint32_t id) { return id == 0; })) continue;
        const uint64_t h = hashOfIds(tail, n);
        uint32_t t = tails.findWhere(h, [&](uint32_t e) {
          return std::equal(tail, tail + n, &parts[size_t{holders[e].front()} * kinds + oneFormFrom]);
        });
        if (t == FlatIndex::kNone) {
          tails.add(h, t = static_cast<uint32_t>(holders.size()));
          holders.emplace_back();
        }
        holders[t].push_back(item);
        tailOf[item] = t;
      }
    }
  }

  // How many items have the whole text `text`.
  uint32_t countOfWhole(std::string_view text) const {
    const uint32_t e = firstOfWhole.findWhere(hashOfText(text), [&](uint32_t e) { return whole(e) == text; });
    return e == FlatIndex::kNone ? 0 : wholeCount[e];
  }

  // The index of the distinct wholes (an item's text there: wholeAt).
  const NameParts& wholes() {
    if (!wholeNames) {
      settle();
      std::vector<std::string_view> views;
      for (const uint32_t item : firstItems) views.push_back(whole(item));
      wholeNames = std::make_unique<NameParts>(views, true);
    }
    return *wholeNames;
  }

  // A form of an item is being made: its share of the lookups among the
  // wholes, so that a set of thousands of items told at many rooms keeps
  // within the index's allowance.
  void earn() {
    if (wholeNames) wholeNames->earn();
  }

  // Whether a form reads as an item other than `item`: one without a cut
  // mark reads as the item of that whole text alone.
  bool readsAsOther(std::string_view form, uint32_t item) {
    if (findCut(form) != std::string_view::npos) return wholes().readsAsOther(form, wholeAt[item]);
    return countOfWhole(form) > (whole(item) == form ? 1u : 0u);
  }

  // How a part is shown in a form.
  enum class Shown : uint8_t { whole, cut, dropped };
  struct Piece {
    Shown shown = Shown::whole;
    std::string text;  // a cut part's form
  };

  // The form of an item of these pieces: the parts after their joints,
  // a part left out one ellipsis with its joints, ellipses that meet as one.
  std::string compose(uint32_t item, const std::vector<Piece>& pieces) const {
    std::string out;
    bool any = false, pending = false;
    for (uint32_t k = 0; k < kinds; ++k) {
      const uint32_t id = parts[item * kinds + k];
      if (id == 0) continue;
      const Piece& p = pieces[k];
      if (p.shown == Shown::dropped) {
        pending = true;
        continue;
      }
      std::string_view text = p.shown == Shown::whole ? std::string_view(kindTexts[k].texts[id]) : p.text;
      if (pending) {
        // The ellipsis stands for the parts left out; the joint after them
        // stays, so that the part still reads as standing after one.
        if (!endsWithEllipsis(out)) out += kEllipsis;
        if (any) out += joints[k];
        else if (findCut(text) == 0) text.remove_prefix(kEllipsis.size());
        pending = false;
      } else if (any) {
        out += joints[k];
      }
      out += text;
      any = true;
    }
    if (pending && !endsWithEllipsis(out)) out += kEllipsis;
    return out;
  }

  bool tells(uint32_t item, std::string_view form) { return readsAs(form, whole(item)) && !readsAsOther(form, item); }

  // The kinds an item keeps when something must go: those that tell items
  // apart and, whatever it tells, its first part, which names the item.
  std::vector<uint32_t> keptKinds(uint32_t item) const {
    std::vector<uint32_t> kept;
    for (uint32_t k = 0; k < kinds; ++k)
      if (parts[item * kinds + k] != 0 && (kindTexts[k].tells || kept.empty())) kept.push_back(k);
    return kept;
  }

  // A part cut to nothing is left out, so that an ellipsis stands for it.
  Piece pieceOf(uint32_t kind, uint32_t id, std::string text) const {
    if (text == kindTexts[kind].texts[id]) return Piece{};
    if (text.empty()) return {Shown::dropped, {}};
    return {Shown::cut, std::move(text)};
  }

  // The kept parts at their shortest, the others left out.
  std::vector<Piece> shortestPieces(uint32_t item, const TextMeasure& m) {
    std::vector<Piece> pieces(kinds);
    for (uint32_t k = 0; k < kinds; ++k)
      if (parts[item * kinds + k] != 0) pieces[k].shown = Shown::dropped;
    for (uint32_t k : keptKinds(item)) {
      const uint32_t id = parts[item * kinds + k];
      pieces[k] = pieceOf(k, id, kindTexts[k].shortestOf(id, m).text);
    }
    return pieces;
  }

  // What is known of a beginning of forms (the text of an item's parts
  // before the part being cut, joint and all): its width in the measure of
  // the last room, and whether every item whose whole text begins with it
  // has the same parts before that part and none after it (-1 not known).
  struct Beginning {
    int64_t width = -1;
    int8_t owns = -1;
    std::vector<uint32_t> mates;  // where it owns: the ids of the items' next parts, sorted
  };
  std::unordered_map<std::string, Beginning> beginnings;

  int64_t widthOf(const std::string& before, const TextMeasure& m) {
    Beginning& b = beginnings[before];
    if (b.width < 0) b.width = m.widthOf(before);
    return b.width;
  }
  const Beginning& ownsBeginning(uint32_t item, uint32_t j, const std::string& before) {
    const NameParts& all = wholes();
    Beginning& b = beginnings[before];
    if (b.owns >= 0) return b;
    b.owns = 1;
    for (uint32_t d : all.beginningWith(before)) {
      const uint32_t e = firstItems[d];
      for (uint32_t k = 0; k < kinds && b.owns; ++k)
        if (k < j ? parts[e * kinds + k] != parts[item * kinds + k] : k > j && parts[e * kinds + k] != 0) b.owns = 0;
      if (!b.owns) break;
      b.mates.push_back(parts[e * kinds + j]);
    }
    if (!b.owns) b.mates.clear();
    std::sort(b.mates.begin(), b.mates.end());
    return b;
  }

  // An item's form at a room: whether it tells the item apart, whether it
  // is the whole text, and the pieces it was made of (none where it is
  // whole or the whole text's own short form).
  struct Formed {
    std::string form;
    bool told = false, whole = false;
    std::vector<Piece> pieces;
  };

  int64_t wholeWidth(uint32_t item, const TextMeasure& m) {
    Label& label = labels[item];
    if (label.width < 0) label.width = m.widthOf(label.whole);
    return label.width;
  }

  // The form of an item at the room. Tried in turn, the first that fits
  // and tells taken: the whole text; the last kept part cut, the others
  // whole; the parts that tell nothing left out and the kept ones cut from
  // the last towards the first; the whole text's own short form among the
  // wholes.
  Formed make(uint32_t item, int64_t R, const TextMeasure& m) {
    earn();
    const std::string_view whole = this->whole(item);
    // An item whose twin has its whole text reads alike in every form: it
    // is drawn whole where that fits, as the name it is.
    if (wholeWidth(item, m) <= R && (twin[item] || !readsAsOther(whole, item)))
      return {std::string(whole), !twin[item], true, {}};
    const std::vector<uint32_t> kept = keptKinds(item);
    const TextMeasure single{m.size, m.perChar};
    std::vector<Piece> pieces(kinds);
    // Part j cut to its room, the kept parts after it to what room is left
    // in turn, each no shorter than its shortest telling form.
    const auto cutFrom = [&](size_t c, bool sharing) -> std::optional<std::string> {
      const uint32_t j = kept[c], id = parts[item * kinds + j];
      for (size_t later = c + 1; later < kept.size(); ++later) {
        const uint32_t k = kept[later], idK = parts[item * kinds + k];
        pieces[k] = pieceOf(k, idK, kindTexts[k].shortestOf(idK, single).text);
      }
      pieces[j] = {Shown::cut, std::string()};
      const std::string before = compose(item, pieces);
      int64_t roomJ = R - widthOf(before, m);
      // Where j is the item's last part and no other item's text begins
      // with what stands before it but those of the same earlier parts
      // (its mates), part j is cut to read as no other mate's part j;
      // the form it makes is checked on the whole texts as every other.
      const bool last = std::all_of(parts.begin() + item * kinds + j + 1, parts.begin() + (item + 1) * kinds,
                                    [](uint32_t p) { return p == 0; });
      const Beginning* mates = nullptr;  // looked up only where part j has room
      if (roomJ > 0 && c + 1 == kept.size() && last &&
          std::none_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.shown == Shown::dropped; })) {
        const Beginning& b = ownsBeginning(item, j, before);
        if (b.owns == 1) mates = &b;
      }
      // Part j's texts are ids 1 on, text t of its NameParts id t + 1.
      const NameParts::Judge amongMates = [&](std::string_view f) {
        return !kindTexts[j].names().readsAsAny(f, [&](uint32_t t) {
          return t + 1 != id && std::binary_search(mates->mates.begin(), mates->mates.end(), t + 1);
        });
      };
      for (int attempt = 0; attempt < 3 && roomJ > 0; ++attempt) {
        const NameParts::Form& fj = mates ? kindTexts[j].formAmong(id, roomJ, single, mates->mates, amongMates)
                                          : kindTexts[j].formAt(id, roomJ, single);
        pieces[j] = pieceOf(j, id, fj.text);
        for (size_t later = c + 1; sharing && later < kept.size(); ++later) {
          const uint32_t k = kept[later], idK = parts[item * kinds + k];
          Piece before = pieces[k];
          pieces[k] = {Shown::cut, std::string()};
          const NameParts::Form& f = kindTexts[k].formAt(idK, R - m.widthOf(compose(item, pieces)), single);
          const std::string_view was = before.shown == Shown::whole ? std::string_view(kindTexts[k].texts[idK]) : before.text;
          pieces[k] = f.told && single.widthOf(f.text) > single.widthOf(was) ? pieceOf(k, idK, f.text) : std::move(before);
        }
        std::string f = compose(item, pieces);
        const int64_t over = m.widthOf(f) - R;
        if (over <= 0) {
          if (tells(item, f)) return f;
          return std::nullopt;
        }
        roomJ -= over;  // the measure of joined parts is not quite their sum
      }
      return std::nullopt;
    };
    if (!kept.empty()) {
      if (std::optional<std::string> f = cutFrom(kept.size() - 1, false)) return {std::move(*f), true, false, pieces};
      bool drops = false;
      for (uint32_t k = 0; k < kinds; ++k)
        if (parts[item * kinds + k] != 0 && std::find(kept.begin(), kept.end(), k) == kept.end())
          pieces[k].shown = Shown::dropped, drops = true;
      for (size_t c = kept.size(); c-- > 0;) {
        if (c + 1 == kept.size() && !drops) continue;  // tried above
        for (size_t later = c; later < kept.size(); ++later) pieces[kept[later]] = Piece{};
        if (std::optional<std::string> f = cutFrom(c, true)) return {std::move(*f), true, false, pieces};
      }
    }
    // The whole text's own form tells an item of one kept part; one of
    // more it may cut anywhere, the series and level before the machine.
    NameParts::Form f = wholes().formOf(wholeAt[item], R, m);
    const bool told = f.told && m.widthOf(f.text) <= R && kept.size() <= 1;
    return {std::move(f.text), told, false, {}};
  }

  // Makes an item's form at the room and says what it tells (alike: no
  // room would tell it, as where its twin's whole is its own).
  uint64_t formsMade = 0;
  Formed formLabel(uint32_t item, int64_t R, const TextMeasure& m) {
    ++formsMade;
    Formed made = make(item, R, m);
    Label& label = labels[item];
    label.form = FormMaker::made(made.form);
    label.told = made.told ? Told::apart : Told::wider;
    // Not told: does any room tell it? One wide enough for every form of
    // the whole text, ellipses and all.
    const auto any = [&] { return 2 * (wholeWidth(item, m) + m.widthOf(kEllipsis)) + 64; };
    if (twin[item] || (!made.told && !wholes().formOf(wholeAt[item], any(), m).told)) label.told = Told::alike;
    return made;
  }

  // The forms of the items holding tail t: each its own, then one tail
  // form for those that cut it, where one of theirs fits and tells them all.
  void formTail(uint32_t t, int64_t R, const TextMeasure& m) {
    struct Cut {
      uint32_t item;
      std::vector<Piece> pieces;
    };
    std::vector<Cut> cut;
    for (const uint32_t item : holders[t]) {
      Formed made = formLabel(item, R, m);
      if (!made.whole && !made.pieces.empty() && labels[item].told == Told::apart)
        cut.push_back({item, std::move(made.pieces)});
    }
    const auto sameTail = [&](const std::vector<Piece>& a, const std::vector<Piece>& b) {
      for (uint32_t k = oneFormFrom; k < kinds; ++k)
        if (a[k].shown != b[k].shown || a[k].text != b[k].text) return false;
      return true;
    };
    // The tails drawn, each once, the widest first.
    const TextMeasure single{m.size, m.perChar};
    std::vector<std::pair<int64_t, size_t>> drawn;
    for (size_t c = 0; c < cut.size(); ++c) {
      if (std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) { return sameTail(cut[d.second].pieces, cut[c].pieces); }))
        continue;
      int64_t width = 0;
      for (uint32_t k = oneFormFrom; k < kinds; ++k) {
        const Piece& p = cut[c].pieces[k];
        const uint32_t id = parts[size_t{cut[c].item} * kinds + k];
        if (id != 0 && p.shown != Shown::dropped)
          width += p.shown == Shown::whole ? kindTexts[k].widthOf(id, single) : single.widthOf(p.text);
      }
      drawn.emplace_back(width, c);
    }
    if (drawn.size() < 2) return;
    std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // An item whose own tail is the one tried keeps its own form, which
    // fits and tells.
    std::vector<std::string> forms(cut.size());
    std::vector<uint8_t> own(cut.size());
    for (const auto& [width, c] : drawn) {
      bool fits = true;
      for (size_t k = 0; k < cut.size() && fits; ++k) {
        own[k] = sameTail(cut[k].pieces, cut[c].pieces);
        if (own[k]) continue;
        std::vector<Piece> pieces = cut[k].pieces;
        std::copy(cut[c].pieces.begin() + oneFormFrom, cut[c].pieces.end(), pieces.begin() + oneFormFrom);
        forms[k] = compose(cut[k].item, pieces);
        fits = m.widthOf(forms[k]) <= R;
      }
      for (size_t k = 0; k < cut.size() && fits; ++k) fits = own[k] || tells(cut[k].item, forms[k]);
      if (!fits) continue;
      for (size_t k = 0; k < cut.size(); ++k)
        if (!own[k]) labels[cut[k].item].form = FormMaker::made(std::move(forms[k]));
      return;
    }
  }
};

LabelSet::LabelSet(std::vector<std::string> joints, uint32_t oneFormFrom) : d_(std::make_unique<Data>()) {
  d_->kinds = static_cast<uint32_t>(std::max<size_t>(joints.size(), 1));
  d_->oneFormFrom = oneFormFrom;
  joints.resize(d_->kinds);
  d_->joints = std::move(joints);
  d_->kindTexts.resize(d_->kinds);
}

LabelSet::~LabelSet() = default;
LabelSet::LabelSet(LabelSet&&) noexcept = default;
LabelSet& LabelSet::operator=(LabelSet&&) noexcept = default;

uint32_t LabelSet::add(std::span<const std::string_view> parts) {
  Data& d = *d_;
  uint32_t ids[8] = {};
  std::vector<uint32_t> more;  // more kinds than that
  uint32_t* id = d.kinds <= 8 ? ids : (more.assign(d.kinds, 0), more.data());
  for (uint32_t k = 0; k < d.kinds && k < parts.size(); ++k) id[k] = d.kindTexts[k].idFor(parts[k]);
  const uint64_t h = hashOfIds(id, d.kinds);
  const uint32_t known =
      d.itemOf.findWhere(h, [&](uint32_t e) { return std::equal(id, id + d.kinds, &d.parts[size_t{e} * d.kinds]); });
  if (known != FlatIndex::kNone) return known;
  std::string whole;
  bool any = false;
  for (uint32_t k = 0; k < d.kinds; ++k) {
    if (id[k] == 0) continue;
    if (any) whole += d.joints[k];
    whole += d.kindTexts[k].texts[id[k]];
    any = true;
  }
  const auto item = static_cast<uint32_t>(d.labels.size());
  d.itemOf.add(h, item);
  d.labels.push_back(Data::Label{std::move(whole), std::nullopt});
  d.parts.insert(d.parts.end(), id, id + d.kinds);
  d.settled = false;
  d.wholeNames.reset();
  d.made.room = -1;  // a new item may read as another's form
  return item;
}

uint32_t LabelSet::count() const { return static_cast<uint32_t>(d_->labels.size()); }

std::string_view LabelSet::whole(uint32_t item) const { return d_->whole(item); }

std::string_view LabelSet::part(uint32_t item, uint32_t kind) const {
  return d_->kindTexts[kind].texts[d_->parts[size_t{item} * d_->kinds + kind]];
}

LabelSet::Told LabelSet::forms(std::span<const uint32_t> asked, int64_t room, const TextMeasure& measure) {
  Data& d = *d_;
  d.settle();
  Data::Made asking{room, measure.size, measure.perChar, std::string(measure.after)};
  if (!(asking == d.made)) {
    const bool sameMeasure = asking.sameMeasure(d.made);
    if (!sameMeasure)
      for (auto& [text, b] : d.beginnings) b.width = -1;
    d.made = std::move(asking);
    for (Data::Label& label : d.labels) {
      label.form.reset();
      if (!sameMeasure) label.width = -1;
    }
  }
  const TextMeasure m = d.made.measure();
  Told out = Told::apart;
  for (uint32_t item : asked) {
    if (item >= d.labels.size()) continue;
    const Data::Label& label = d.labels[item];
    if (!label.form) {
      // An item's tail is formed with every item that holds it.
      if (d.tailOf[item] != Data::kNone) d.formTail(d.tailOf[item], room, m);
      else d.formLabel(item, room, m);
    }
    out = std::max(out, label.told);
  }
  return out;
}

const std::optional<DrawnForm>& LabelSet::form(uint32_t item) const {
  static const std::optional<DrawnForm> none;
  return item < d_->labels.size() ? d_->labels[item].form : none;
}

bool LabelSet::told(uint32_t item) const {
  return item < d_->labels.size() && d_->labels[item].form && d_->labels[item].told == Told::apart;
}

bool LabelSet::twins() {
  d_->settle();
  return std::find(d_->twin.begin(), d_->twin.end(), 1) != d_->twin.end();
}

uint64_t LabelSet::formsMade() const { return d_->formsMade; }

int64_t LabelSet::tellingRoom(const TextMeasure& measure) {
  Data& d = *d_;
  d.settle();
  int64_t room = 0;
  if (std::count(d.twin.begin(), d.twin.end(), 1) > 0) return -1;
  for (uint32_t item = 0; item < d.labels.size(); ++item) {
    const std::string_view whole = d.whole(item);
    d.earn();
    int64_t need = d.readsAsOther(whole, item) ? INT64_MAX : measure.widthOf(whole);
    const std::string f = d.compose(item, d.shortestPieces(item, measure));
    if (d.tells(item, f)) need = std::min(need, measure.widthOf(f));
    if (need == INT64_MAX) {
      const NameParts::Form own = d.wholes().shortest(d.wholeAt[item], measure);
      if (!own.told) return -1;
      need = measure.widthOf(own.text);
    }
    room = std::max(room, need);
  }
  return room;
}

}  // namespace quorl::chart
