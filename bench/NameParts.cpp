// Short forms of names (NameParts.h).
//
// Where a text parts from the others is read off two sorted orders of the
// distinct texts: by their bytes from the front, the longest beginning a
// text shares with any other is the longer of those it shares with its two
// neighbours; by their bytes from the back, the same for endings. A text's
// form is tried from a short list of recipes (its ends, then windows on
// its middle, then its ends however long they must be), each at the most
// characters that fit the room; texts whose forms meet, or read as
// another text (readsAs), take their next recipe until none do.
#include "bench/NameParts.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace quorl::chart {

namespace {

constexpr uint32_t kFar = 0xFFFFFFFFu;

// The bytes of a and b that agree from the front (or, backwards, from the end).
uint32_t shared(std::string_view a, std::string_view b, bool backwards) {
  const size_t n = std::min(a.size(), b.size());
  size_t k = 0;
  if (backwards)
    while (k < n && a[a.size() - 1 - k] == b[b.size() - 1 - k]) ++k;
  else
    while (k < n && a[k] == b[k]) ++k;
  return static_cast<uint32_t>(k);
}

// The most bytes each distinct text shares with any other from the front
// (or from the end): the more it shares with either neighbour in the
// texts' order by their bytes read that way.
std::vector<uint32_t> mostShared(const std::vector<std::string_view>& texts, const std::vector<uint32_t>& order,
                                 bool backwards) {
  std::vector<uint32_t> most(texts.size(), 0);
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    const uint32_t m = shared(texts[order[k]], texts[order[k + 1]], backwards);
    most[order[k]] = std::max(most[order[k]], m);
    most[order[k + 1]] = std::max(most[order[k + 1]], m);
  }
  return most;
}

// Word marks: a space or an ASCII mark ('_', '-', '.', '/'...).
bool separator(char c) {
  const auto u = static_cast<uint8_t>(c);
  return u < 0x80 && !((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'));
}

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Whether character c of t (starts: charStarts(t)) starts a word: it does
// after a mark, at a capital after a small letter, and where letters and
// digits meet.
bool startsWord(std::string_view t, const std::vector<uint32_t>& starts, uint32_t c) {
  if (c == 0) return true;
  const char a = t[starts[c - 1]], b = t[starts[c]];
  const bool letterA = lower(a) || upper(a), letterB = lower(b) || upper(b);
  return separator(a) || (lower(a) && upper(b)) || (letterA && digit(b)) || (digit(a) && letterB);
}

// The characters of t's first word.
uint32_t firstWord(std::string_view t, const std::vector<uint32_t>& starts) {
  const auto n = static_cast<uint32_t>(starts.size() - 1);
  uint32_t word = 1;
  while (word < n && !separator(t[starts[word]]) && !startsWord(t, starts, word)) ++word;
  return std::min(word, n);
}

// What a cut form keeps of its text: the first `head` characters, an
// ellipsis, the characters from `from` up to `to`, and an ellipsis unless
// `to` is the text's end; with a second window, the characters from
// `from2` up to `to2` after that ellipsis, and one more unless `to2` is
// the end.
struct Window {
  uint32_t head, from, to, from2 = 0, to2 = 0;
};

// One text to be cut: its characters, what of its ends tells it apart,
// and its recipes. A recipe is a kind of window and, for a window on the
// middle, the character it starts at.
class Cut {
 public:
  enum Kind : uint8_t { kHead, kTail, kBoth, kWindows, kMiddle };
  struct Recipe {
    Kind kind;
    uint32_t at;
  };

  // `width`: the text's own width in the measure alone, when known.
  Cut(std::string_view t, uint32_t frontShared, uint32_t backShared, int64_t room, const TextMeasure& measure,
      int64_t width = -1)
      : t_(t), starts_(charStarts(t)), n_(static_cast<uint32_t>(starts_.size() - 1)), room_(room),
        measure_(measure) {
    headNeed_ = charsThrough(frontShared);
    if (backShared < t.size())
      tailNeed_ = n_ - charsThrough(static_cast<uint32_t>(t.size()) - 1 - backShared) + 1;
    // The characters to start from: as many as the whole text's mean width
    // lets the room hold, less what stands before the text.
    const TextMeasure alone{measure.size, measure.perChar};
    const int64_t whole = std::max<int64_t>(width >= 0 ? width : alone.widthOf(t), 1);
    const int64_t left = room - (measure.after.empty() ? 0 : alone.widthOf(measure.after));
    if (n_ > 2) budget_ = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(n_) * left / whole, 2, n_ - 1));
    recipes();
  }

  size_t recipeCount() const { return recipes_.size(); }
  // The form of recipe r that fits, if any.
  std::optional<std::string> formOf(size_t r) const { return fitted(recipes_[r]); }
  // Recipe r's form of a few more characters than the room holds at the
  // text's mean width. Each of its forms keeps what a wider one keeps and
  // less (its windows only grow with the characters kept): where this one
  // reads as another text, so does every narrower one. Nothing is measured.
  std::optional<std::string> widest(size_t r) const { return at(recipes_[r], std::min(n_, budget_ + kSpareChars)); }
  static constexpr uint32_t kSpareChars = 3;

 private:
  // The characters from the front that hold byte `byte`; kFar when t has no such byte.
  uint32_t charsThrough(uint32_t byte) const {
    if (byte >= starts_.back()) return kFar;
    return static_cast<uint32_t>(std::upper_bound(starts_.begin(), starts_.end(), byte) - starts_.begin());
  }

  // Where the text parts from its nearest read from the front: the first
  // character no other text has there. From the end: the character where
  // its own ending starts. kFar where the text begins (or ends) another.
  uint32_t frontParting() const { return headNeed_ == kFar ? kFar : headNeed_ - 1; }
  uint32_t backParting() const { return tailNeed_ == kFar ? kFar : n_ - tailNeed_; }

  // A word starts after a mark, at a capital after a small letter, and
  // where letters and digits meet.
  bool wordStart(uint32_t c) const { return startsWord(t_, starts_, c); }
  uint32_t wordBefore(uint32_t c) const {
    while (c > 0 && !wordStart(c)) --c;
    return c;
  }

  // An end alone is tried first when it tells the text apart in no more
  // than two thirds of the characters kept.
  static uint32_t twoThirds(uint32_t keep) { return keep - keep / 3; }

  // Ends first when one tells the text apart in two thirds of what is
  // kept, the shorter of them; then both ends, each through where the text
  // parts from its nearest read from the other end; then windows on the
  // middle from the word where it parts from its nearest, and from the
  // words before it (from the parting character itself in a name of one
  // word); then its ends however much of them it takes, its beginning
  // last; then the words of the two partings alone, where they are apart.
  void recipes() {
    const uint32_t good = twoThirds(budget_ - 1);
    if (tailNeed_ <= good && (tailNeed_ <= headNeed_ || headNeed_ > good)) recipes_.push_back({kTail, 0});
    else if (headNeed_ <= good) recipes_.push_back({kHead, 0});
    if (tailNeed_ != kFar) recipes_.push_back({kBoth, 0});
    if (headNeed_ != kFar && headNeed_ > 1) {
      const uint32_t parts = frontParting();
      uint32_t from = wordBefore(parts);
      if (from == 0) recipes_.push_back({kMiddle, parts});
      for (uint32_t words = 0; words < 3 && from > 0; ++words) {
        recipes_.push_back({kMiddle, from});
        from = wordBefore(from - 1);
      }
    }
    if (tailNeed_ != kFar) recipes_.push_back({kTail, 0});
    recipes_.push_back({kHead, 0});
    if (tailNeed_ != kFar && headNeed_ != kFar) recipes_.push_back({kWindows, 0});
  }

  // -- The windows, each of `keep` characters at most

  // The end that tells the text apart, and the beginning with the rest.
  // A text that begins another keeps as much of its beginning as it can:
  // its end is there only to tell it from the texts it begins.
  Window tailFirst(uint32_t keep) const {
    const uint32_t need = tailNeed_ == kFar ? 0 : tailNeed_;
    const uint32_t tail = std::min(headNeed_ == kFar ? need : std::max(need, keep / 2), keep);
    return {keep - tail, n_ - tail, n_};
  }
  // The beginning that tells the text apart, and the end with the rest.
  Window headFirst(uint32_t keep) const {
    const uint32_t head = std::min(std::max(headNeed_ == kFar ? 0 : headNeed_, keep - keep / 2), keep);
    return {head, n_ - (keep - head), n_};
  }
  // The beginning through the character where the text's own ending
  // starts, and the end from where it parts from its nearest from the
  // front (its last character when it begins another); what room is left
  // goes half to each. Nothing when the two do not fit.
  std::optional<Window> bothPartings(uint32_t keep) const {
    const uint32_t through = backParting() + 1, from = headNeed_ == kFar ? n_ - 1 : frontParting();
    if (through > from || through + (n_ - from) > keep) return std::nullopt;
    const uint32_t spare = keep - through - (n_ - from);
    const uint32_t head = through + spare / 2, tail = n_ - from + (spare - spare / 2);
    return Window{head, n_ - tail, n_};
  }
  // The word a parting at character c calls for, with the marks around
  // it: the word that holds c, or where c is a mark, the word it ends
  // (`fromFront`: the text shares what stands before c with its nearest)
  // or the one it begins (the text shares what stands after c).
  std::pair<uint32_t, uint32_t> partingWord(uint32_t c, bool fromFront) const {
    const auto mark = [&](uint32_t k) { return separator(t_[starts_[k]]); };
    const bool begins = mark(c) && !fromFront, ends = mark(c) && fromFront;
    uint32_t from = c, to = c + 1;
    if (!begins) {
      from = wordBefore(ends && c > 0 ? c - 1 : c);
      if (from > 0 && mark(from - 1)) --from;
    }
    if (!ends) {
      while (to < n_ && !mark(to) && (to == c + 1 || !wordStart(to))) ++to;
      if (to < n_ && mark(to)) ++to;
    }
    return {from, to};
  }

  // Where a text parts from its nearest from the front in one place and
  // from its nearest from the end in an earlier one (two places that tell
  // it apart together, neither alone): a window on the word of each, each
  // widened outwards with what room is left. Nothing when the two words
  // meet or do not fit.
  std::optional<Window> bothWindows(uint32_t keep) const {
    const uint32_t early = backParting(), late = frontParting();
    if (early >= late) return std::nullopt;
    auto [a, b] = partingWord(early, false);
    auto [c, d] = partingWord(late, true);
    // Where the two do not fit with their marks, without them.
    const auto mark = [&](uint32_t k) { return separator(t_[starts_[k]]); };
    if (b < c && keep < 1 + (b - a) + (d - c)) {
      if (a < early && mark(a)) ++a;
      if (b > early + 1 && mark(b - 1)) --b;
      if (c < late && mark(c)) ++c;
      if (d > late + 1 && mark(d - 1)) --d;
    }
    if (b >= c || keep < 1 + (b - a) + (d - c)) return std::nullopt;
    uint32_t spare = keep - 1 - (b - a) - (d - c);
    const uint32_t left = std::min(spare / 2, a > 0 ? a - 1 : 0);
    a -= left, spare -= left;
    d = std::min(n_, d + spare);
    if (a == 0) return std::nullopt;  // a beginning: the other recipes' form
    return Window{0, a, b, c, d};
  }

  // The first word (a quarter of what is kept at most), and a window on
  // the middle from character `at` that holds the parting character; a
  // window that reaches the end starts where the room lets it.
  std::optional<Window> middleFrom(uint32_t keep, uint32_t at) const {
    static constexpr uint32_t kFirstWordShare = 4;
    const uint32_t word = firstWord(t_, starts_);
    const uint32_t head = std::min(word, std::max(keep / kFirstWordShare, 1u));
    if (keep < head + 3) return std::nullopt;
    const uint32_t window = keep - head - 1, parts = frontParting();
    uint32_t from = std::max(at, parts + 1 > window ? parts + 1 - window : 0);
    if (from + window + 1 >= n_) from = std::min(from, n_ - (keep - head));
    const uint32_t to = from + window + 1 >= n_ ? n_ : from + window;
    return Window{head, from, to};
  }

  // What every window keeps to: the pieces in order, apart, within the
  // text and within the characters kept.
  bool holds(const Window& w, uint32_t keep) const {
    if (w.to2 == 0) return w.head < w.from && w.from <= w.to && w.to <= n_ && w.head + (w.to - w.from) <= keep;
    return w.head < w.from && w.from <= w.to && w.to < w.from2 && w.from2 <= w.to2 && w.to2 <= n_ &&
           w.head + (w.to - w.from) + (w.to2 - w.from2) <= keep;
  }

  std::string joined(const Window& w) const {
    const auto piece = [&](uint32_t from, uint32_t to) { return t_.substr(starts_[from], starts_[to] - starts_[from]); };
    std::string out(piece(0, w.head));
    out += kEllipsis;
    out += piece(w.from, w.to);
    if (w.to2 != 0) out.append(kEllipsis).append(piece(w.from2, w.to2));
    if ((w.to2 != 0 ? w.to2 : w.to) < n_) out += kEllipsis;
    return out;
  }

  // The recipe at `chars` characters, the ellipses counted as one each (an
  // ellipsis may stand for one character wider than itself).
  std::optional<std::string> at(const Recipe& r, uint32_t chars) const {
    if (chars < 2 || chars > n_) return std::nullopt;
    const uint32_t keep = chars - 1;
    std::optional<Window> w;
    switch (r.kind) {
      case kTail:
        w = tailFirst(keep);
        break;
      case kHead:
        w = headFirst(keep);
        break;
      case kBoth:
        w = bothPartings(keep);
        break;
      case kWindows:
        w = bothWindows(keep);
        break;
      case kMiddle:
        w = middleFrom(keep, r.at);
        break;
    }
    if (!w || !holds(*w, keep)) return std::nullopt;
    return joined(*w);
  }

  // The recipe at the most characters whose form fits the room.
  std::optional<std::string> fitted(const Recipe& r) const {
    const auto fits = [&](const std::optional<std::string>& f) { return f && measure_.widthOf(*f) <= room_; };
    uint32_t chars = budget_;
    std::optional<std::string> f = at(r, chars);
    while (chars > 2 && !fits(f)) f = at(r, --chars);
    if (!fits(f)) return std::nullopt;
    for (std::optional<std::string> more; chars + 1 <= n_ && fits(more = at(r, chars + 1)); ++chars) f = std::move(more);
    return f;
  }

  std::string_view t_;
  std::vector<uint32_t> starts_;
  uint32_t n_;
  int64_t room_;
  const TextMeasure& measure_;
  // The characters of its beginning (and of its end) that tell the text
  // from every other; kFar where no number of them does.
  uint32_t headNeed_ = kFar, tailNeed_ = kFar, budget_ = 2;
  std::vector<Recipe> recipes_;
};

// The form of t of the most characters that fits the room and tells,
// kept of t as a beginning, a window and an end (each may be empty), each
// ellipsis standing for at least one character. Tried where no recipe
// tells: names whose words repeat can part where no recipe looks. A form
// that keeps more of the same pieces reads as no more texts, so of each
// beginning and end only the widest windows of which one fits are tried,
// and windows one character narrower (an escape of a shown name is one
// character four wide), short beginnings first (the recipes tried the
// long ones), each read first against the texts nearest t (`near`), which
// read most of them: at most kMostTried forms that fit, and a few times as
// many measured. Each form measured takes kFormWork of the index's
// allowance (ReadingIndex::spend), besides what its reading takes past its
// own free steps, and no more than one text's share of it in all, so that
// names no form tells leave the allowance to the others: where either is
// spent, the search ends.
template <typename Tells>
std::optional<std::string> anyTelling(std::string_view t, int64_t room, const TextMeasure& measure,
                                      const std::vector<std::string_view>& near, const ReadingIndex& work,
                                      const Tells& tells) {
  constexpr size_t kMostTried = 1024, kMostMeasured = 2 * kMostTried;
  // A form built, measured and read costs about this many steps of a
  // lookup, and its reading's free steps are paid for too.
  constexpr uint64_t kFormWork = 24 + ReadingIndex::kLookupFree;
  const std::vector<uint32_t> starts = charStarts(t);
  const auto n = static_cast<uint32_t>(starts.size() - 1);
  if (n < 2) return std::nullopt;
  const auto piece = [&](uint32_t from, uint32_t to) { return t.substr(starts[from], starts[to] - starts[from]); };
  std::string f;
  // The most characters that fit with two ellipses.
  uint32_t most = n - 1;
  while (most > 0 && measure.widthOf(f.assign(kEllipsis).append(piece(0, most)).append(kEllipsis)) > room) --most;
  const uint32_t top = std::min(n - 1, most + 1);
  size_t tried = 0, measured = 0;
  uint64_t mine = work.share();
  // Whether form f fits, and then whether it tells.
  const auto check = [&](bool& fits) {
    ++measured;
    fits = measure.widthOf(f) <= room;
    if (!fits) return false;
    ++tried;
    const FormReader form(f);
    for (std::string_view o : near)
      if (o != t && form.readsAs(o)) return false;
    return tells(f);
  };
  for (uint32_t h = 0; h <= top; ++h)
    for (uint32_t tail = 0; h + tail <= top && h + tail < n; ++tail) {
      bool anyFits = false, fits = false;
      for (uint32_t mid = top - h - tail + 1; mid-- > 0;) {
        if (tried > kMostTried || measured > kMostMeasured || mine < kFormWork || !work.spend(kFormWork))
          return std::nullopt;
        mine -= kFormWork;
        const bool lastWidth = anyFits;
        if (mid == 0) {
          f.assign(piece(0, h)).append(kEllipsis).append(piece(n - tail, n));
          if (check(fits)) return f;
          anyFits = anyFits || fits;
        }
        // A window between two ellipses, each standing for a character.
        for (uint32_t a = h + 1; mid > 0 && a + mid + 1 + tail <= n; ++a) {
          f.assign(piece(0, h)).append(kEllipsis).append(piece(a, a + mid)).append(kEllipsis).append(piece(n - tail, n));
          if (check(fits)) return f;
          anyFits = anyFits || fits;
        }
        if (lastWidth) break;
      }
    }
  return std::nullopt;
}

}  // namespace


// ---------------------------------------------------------------------------
// Short forms

NameParts::NameParts(const std::vector<std::string_view>& texts, bool distinct) : id_(texts.size()) {
  if (distinct) {
    distinct_ = texts;
    for (uint32_t i = 0; i < texts.size(); ++i) id_[i] = i;
    firstOf_ = id_;
  } else {
    std::unordered_map<std::string_view, uint32_t> idOf;
    for (size_t i = 0; i < texts.size(); ++i) {
      const auto [it, added] = idOf.try_emplace(texts[i], static_cast<uint32_t>(distinct_.size()));
      if (added) distinct_.push_back(texts[i]), firstOf_.push_back(static_cast<uint32_t>(i));
      id_[i] = it->second;
    }
  }
  index_ = std::make_unique<ReadingIndex>(distinct_);
  front_ = mostShared(distinct_, index_->frontOrder(), false);
}

void NameParts::backed() const {
  if (back_.size() != distinct_.size()) back_ = mostShared(distinct_, index_->backOrder(), true);
}

NameParts::~NameParts() = default;

bool NameParts::misreads(std::string_view f, uint32_t d) const {
  return index_->anyReading(f, [d](uint32_t e) { return e != d; });
}

std::vector<uint32_t> NameParts::beginningWith(std::string_view head) const {
  const std::vector<uint32_t>& order = index_->frontOrder();
  const auto [from, to] = index_->frontRun(head);
  std::vector<uint32_t> out;
  for (uint32_t k = from; k < to; ++k) out.push_back(firstOf_[order[k]]);
  return out;
}

bool NameParts::readsAsAny(std::string_view f, const std::function<bool(uint32_t)>& counts) const {
  return index_->anyReading(f, [&](uint32_t e) { return counts(firstOf_[e]); });
}

void NameParts::earn() const { index_->earn(); }

bool NameParts::readsAsOther(std::string_view f, uint32_t i) const {
  return misreads(f, i < id_.size() ? id_[i] : kFar);
}

NameParts::Form NameParts::formOfDistinct(uint32_t d, int64_t room, const TextMeasure& measure, int64_t width,
                                          const Judge* judge) const {
  index_->earn();
  const std::string_view t = distinct_[d];
  const bool alone = measure.after.empty();
  if (width < 0 || !alone) width = measure.widthOf(t);
  const bool fits = width <= room;
  const auto tells = [&](std::string_view f) { return judge ? (*judge)(f) : !misreads(f, d); };
  // A text that fits stands whole: it reads as itself alone, and so as no
  // other of the distinct texts where it holds no cut mark.
  if (fits) return {std::string(t), judge || findCut(t) != std::string_view::npos ? tells(t) : true};
  backed();
  Cut cut(t, front_[d], back_[d], room, measure, alone ? width : -1);
  std::optional<std::string> last;
  for (size_t r = 0; r < cut.recipeCount(); ++r) {
    // A later recipe is fitted to the room only where its form a little
    // wider than the room holds tells: fitting measures forms (a system call
    // each on Windows), a reading does not, and the first recipe tells most
    // names. Where the room holds more of a text's narrow characters than
    // that, a later recipe or the last-resort search gives its form.
    if (const std::optional<std::string> w = r > 0 ? cut.widest(r) : std::nullopt; w && !tells(*w)) continue;
    std::optional<std::string> f = cut.formOf(r);
    if (!f) continue;
    if (tells(*f)) return {std::move(*f), true};
    last = std::move(f);
  }
  // No recipe tells it: any beginning, window and end that fit and tell,
  // the most characters first.
  std::vector<std::string_view> near;
  const ReadingIndex& x = *index_;
  for (const std::vector<uint32_t>* order : {&x.frontOrder(), &x.backOrder()}) {
    const uint32_t at = order == &x.frontOrder() ? x.frontRank(d) : x.backRank(d);
    if (at > 0) near.push_back(distinct_[(*order)[at - 1]]);
    if (at + 1 < order->size()) near.push_back(distinct_[(*order)[at + 1]]);
  }
  if (std::optional<std::string> f = anyTelling(t, room, measure, near, *index_, tells)) return {std::move(*f), true};
  if (last) return {std::move(*last), false};
  return {fitText(t, room, measure), false};  // the room holds no recipe
}

NameParts::Form NameParts::formOf(uint32_t i, int64_t room, const TextMeasure& measure, int64_t width) const {
  return formOfDistinct(id_[i], room, measure, width);
}

NameParts::Form NameParts::formOf(uint32_t i, int64_t room, const TextMeasure& measure, int64_t width,
                                  const Judge& tells) const {
  return formOfDistinct(id_[i], room, measure, width, &tells);
}

NameParts::Form NameParts::shortest(uint32_t i, const TextMeasure& measure, uint32_t fewest) const {
  index_->earn();
  backed();
  const uint32_t d = id_[i];
  const std::string_view t = distinct_[d];
  const std::vector<uint32_t> starts = charStarts(t);
  const auto n = static_cast<uint32_t>(starts.size() - 1);
  Form best;
  int64_t bestWidth = INT64_MAX;
  const auto consider = [&](std::string f) {
    const int64_t w = measure.widthOf(f);
    if (w >= bestWidth || misreads(f, d)) return;
    best = {std::move(f), true};
    bestWidth = w;
  };
  // `fewest` counts characters as drawn, an escape ("\xFF") by its four:
  // the cut points of its first (or last) so many.
  const auto chars = [&](uint32_t from, uint32_t to) { return charCount(t.substr(starts[from], starts[to] - starts[from])); };
  const auto holding = [&](uint32_t count, bool fromEnd) {
    uint32_t k = 0;
    while (k < n && (fromEnd ? chars(n - k, n) : chars(0, k)) < count) ++k;
    return k;
  };
  const auto cut = [&](uint32_t head, uint32_t tail) {
    std::string f(t.substr(0, starts[head]));
    f += kEllipsis;
    f += t.substr(starts[n - tail]);
    return f;
  };
  consider(std::string(t));
  // The characters through the first byte no other text has there, from
  // the front and from the end; kFar where there is none.
  uint32_t headNeed = kFar, tailNeed = kFar;
  if (front_[d] < t.size())
    headNeed = static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), front_[d]) - starts.begin());
  if (back_[d] < t.size()) {
    const auto byte = static_cast<uint32_t>(t.size()) - 1 - back_[d];
    tailNeed = n - (static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), byte) - starts.begin()) - 1);
  }
  // The first word and the end that tells; the beginning that tells; the
  // end; then a window, where it is narrower than those.
  const uint32_t word = firstWord(t, starts);
  if (tailNeed != kFar) {
    const uint32_t wordChars = chars(0, word);
    const uint32_t tail = std::max(tailNeed, fewest > wordChars ? holding(fewest - wordChars, true) : 1);
    if (word + tail < n) consider(cut(word, tail));
  }
  if (headNeed != kFar) {
    const uint32_t head = std::max(headNeed, holding(fewest, false));
    if (head < n) consider(cut(head, 0));
  }
  if (tailNeed != kFar) {
    const uint32_t tail = std::max(tailNeed, holding(fewest, true));
    if (tail < n) consider(cut(0, tail));
  }
  // The first word and a window from the word where the text parts from
  // its nearest, as long as it takes to read as no other text.
  if (headNeed != kFar && headNeed > word + 1) {
    uint32_t from = headNeed - 1;
    while (from > word + 1 && !startsWord(t, starts, from)) --from;
    if (from > word + 1 && separator(t[starts[from - 1]])) --from;  // the mark before the word holds it in place
    // A window that does not tell within a few more characters rarely
    // does with more: its end is shared.
    constexpr uint32_t kLongest = 8;
    for (uint32_t to = headNeed; to < n && to <= headNeed + kLongest; ++to) {
      if (chars(0, word) + chars(from, to) < fewest && to + 1 < n) continue;
      std::string f(t.substr(0, starts[word]));
      f.append(kEllipsis).append(t.substr(starts[from], starts[to] - starts[from])).append(kEllipsis);
      if (measure.widthOf(f) >= bestWidth) break;  // longer windows are wider still
      if (!misreads(f, d)) {
        consider(std::move(f));
        break;
      }
    }
  }
  if (!best.told) best.text = std::string(t);
  return best;
}

std::vector<std::string> NameParts::forms(int64_t room, const TextMeasure& measure,
                                          const std::vector<uint8_t>* wanted) const {
  const auto D = static_cast<uint32_t>(distinct_.size());
  std::vector<std::string> forms(D);
  std::vector<uint8_t> made(D, wanted ? 0 : 1);
  if (wanted)
    for (size_t i = 0; i < id_.size(); ++i) made[id_[i]] = made[id_[i]] || (*wanted)[i];
  for (uint32_t d = 0; d < D; ++d)
    if (made[d]) forms[d] = formOfDistinct(d, room, measure).text;
  std::vector<std::string> out;
  out.reserve(id_.size());
  for (uint32_t d : id_) out.push_back(forms[d]);
  return out;
}

std::vector<std::string> partedForms(const std::vector<PartedName>& names, int64_t room, const TextMeasure& measure,
                                     const std::vector<uint8_t>* wanted) {
  std::vector<std::string> out(names.size());
  const auto want = [&](uint32_t i) { return !wanted || (*wanted)[i]; };
  // By their first part with its joint.
  std::unordered_map<std::string_view, std::vector<uint32_t>> byKept;
  for (uint32_t i = 0; i < names.size(); ++i) byKept[names[i].text.substr(0, names[i].restAt)].push_back(i);
  std::vector<uint8_t> whole;  // names cut as a whole: not even their first part fits
  for (const auto& [kept, members] : byKept) {
    if (!std::any_of(members.begin(), members.end(), want)) continue;
    const PartedName& one = names[members.front()];
    if (measure.widthOf(one.text.substr(0, one.keptEnd)) > room) {
      whole.resize(names.size(), 0);
      for (uint32_t i : members) whole[i] = want(i);
      continue;
    }
    // Each rest is measured standing after the first part.
    std::vector<std::string_view> rests;
    std::vector<uint8_t> these(members.size());
    bool cut = false;
    for (size_t m = 0; m < members.size(); ++m) {
      const PartedName& p = names[members[m]];
      rests.push_back(p.text.substr(p.restAt));
      if (!want(members[m])) continue;
      if (measure.widthOf(p.text) <= room) out[members[m]] = std::string(p.text);
      else these[m] = 1, cut = true;
    }
    if (!cut) continue;
    const TextMeasure after{measure.size, measure.perChar, kept};
    const std::vector<std::string> forms = NameParts(rests).forms(room, after, &these);
    for (size_t m = 0; m < members.size(); ++m) {
      if (!these[m]) continue;
      const PartedName& p = names[members[m]];
      std::string& f = out[members[m]];
      if (p.restAt == p.text.size()) f = p.text.substr(0, p.keptEnd);
      else if (!forms[m].empty()) f = std::string(kept).append(forms[m]);
      // No room for the rest: the first part with the mark of what is cut
      // after it, else the name cut to the room.
      else if (measure.widthOf(f.assign(p.text.substr(0, p.keptEnd)).append(kEllipsis)) > room) f = fitText(p.text, room, measure);
    }
  }
  if (!whole.empty()) {
    std::vector<std::string_view> texts;
    for (const PartedName& p : names) texts.push_back(p.text);
    std::vector<std::string> forms = NameParts(texts).forms(room, measure, &whole);
    for (uint32_t i = 0; i < names.size(); ++i)
      if (whole[i]) out[i] = std::move(forms[i]);
  }
  return out;
}

}  // namespace quorl::chart
