// The bar charts' row labels (BarLabels.h).
#include "bench/BarLabels.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "bench/ChartMetrics.h"
#include "bench/NameParts.h"

namespace quorl::chart {

using BM = BarMetrics;

BarLabels::BarLabels() { restart(); }
BarLabels::~BarLabels() = default;

BarLabels::Group::Group() : set_(BarLabels::joints()) {}

const std::vector<std::string>& BarLabels::joints() {
  static const std::vector<std::string> kJoints = {"", "  ", " ", "  ", " + "};
  return kJoints;
}

void BarLabels::restart() {
  ++generation_;
  rows.clear();
  heads.clear();
  machines.clear();
  texts_.assign(1, Ref<String>());
  idOf_.clear();
  idOf_.emplace(std::string_view(), 0);
  titleOf.clear();
}

std::vector<uint32_t> BarLabels::titleItems(std::span<const std::string_view> texts) {
  std::vector<std::string> distinct(texts.begin(), texts.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if (distinct != titleTexts_) {
    titles = LabelSet({""});
    titleTexts_ = std::move(distinct);
    ++setsMade_;
  }
  std::vector<uint32_t> items;
  for (const std::string_view text : texts) items.push_back(titles.add({&text, 1}));
  return items;
}

uint32_t BarLabels::idOf(const Ref<String>& text) {
  const std::string_view bytes = text ? drawnText(*text) : std::string_view();
  const auto [it, added] = idOf_.try_emplace(bytes, static_cast<uint32_t>(texts_.size()));
  if (added) texts_.push_back(text);  // held: the view stays valid
  return it->second;
}

// The widest of the rows' labels with every part at its shortest telling
// form among the chart's parts of its kind: the widest head (series,
// architecture, level) and, where machines are shown, the widest machine
// after it. Within a group each part has no more texts of its kind to be
// told from, so its labels fit in this room.
int64_t BarLabels::widestNeed(const TextMeasure& measure) {
  const NeedKey key{generation_, measure.size, measure.perChar};
  if (need_ >= 0 && needKey_ == key) return need_;
  const TextMeasure alone{measure.size, measure.perChar};
  // Each kind's texts, and the shortest telling form of each.
  const auto shortestOf = [&](Kind kind, const std::vector<uint32_t>& ids) {
    std::vector<uint32_t> distinct(ids);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    distinct.erase(std::remove(distinct.begin(), distinct.end(), 0u), distinct.end());
    KindForms& kept = kindForms_[kind];
    std::vector<Ref<String>> strings;
    for (uint32_t id : distinct) strings.push_back(texts_[id]);
    std::sort(strings.begin(), strings.end(), [](const Ref<String>& a, const Ref<String>& b) { return a.get() < b.get(); });
    KindForms::Source source{std::move(strings), {}, alone.size, alone.perChar};
    for (const Ref<String>& t : source.texts) source.lengths.push_back(t->byteLength());
    if (!(kept.source == source)) {
      kept = KindForms{std::move(source), {}};
      const std::vector<Ref<String>>& held = kept.source.texts;
      std::vector<std::string_view> views;
      for (const Ref<String>& t : held) views.push_back(drawnText(*t));
      const NameParts parts(views, true);
      for (uint32_t k = 0; k < held.size(); ++k)
        kept.shortest.emplace(held[k].get(),
                              kind == kLevel ? std::string(views[k]) : parts.shortest(k, alone, LabelSet::kFewestKept).text);
    }
    std::unordered_map<uint32_t, std::string> out;
    for (uint32_t id : distinct) out.emplace(id, kept.shortest.at(texts_[id].get()));
    return out;
  };
  std::array<std::vector<uint32_t>, 5> ids;
  for (const Head& h : heads) ids[0].push_back(h.series), ids[1].push_back(h.arch), ids[2].push_back(h.level);
  for (const Machine& m : machines) ids[3].push_back(m.cpu), ids[4].push_back(m.gpu);
  const auto series = shortestOf(kSeries, ids[0]), archs = shortestOf(kArch, ids[1]), levels = shortestOf(kLevel, ids[2]);
  const auto cpus = shortestOf(kMachine, ids[3]), gpus = shortestOf(kGpu, ids[4]);
  int64_t widest = 0;
  std::string head;
  for (const Head& h : heads) {
    head.clear();
    const std::pair<const std::unordered_map<uint32_t, std::string>*, uint32_t> parts[3] = {
        {&series, h.series}, {&archs, h.arch}, {&levels, h.level}};
    for (uint32_t k = 0; k < 3; ++k) {
      if (parts[k].second == 0) continue;
      if (!head.empty()) head += joints()[k];
      head += parts[k].first->at(parts[k].second);
    }
    widest = std::max(widest, measure.widthOf(head));
  }
  int64_t machine = 0;
  for (const Machine& m : machines)  // an empty CPU (id 0) stands nowhere
    machine = std::max(machine, (m.cpu ? alone.widthOf(cpus.at(m.cpu)) : 0) +
                                    (m.gpu ? alone.widthOf(joints()[kGpu]) + alone.widthOf(gpus.at(m.gpu)) : 0));
  if (machine > 0) widest += alone.widthOf(joints()[kMachine]) + machine;
  needKey_ = key;
  need_ = widest;

  return widest;
}

int64_t BarLabels::columnRoom(int64_t W, const TextMeasure& measure, const std::function<int64_t(int64_t)>& decide) {
  if (digestGeneration_ != generation_) {
    // Each row's group and parts, by their texts: ids are made anew by
    // every restart, texts are not.
    uint64_t h = 0xCBF29CE484222325ull;
    const auto mix = [&h](std::string_view bytes) {
      for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
      h = (h ^ bytes.size()) * 0x100000001B3ull;
    };
    for (size_t j = 0; j < rows.size(); ++j) {
      const uint32_t end = rows[j].groupEnd;
      mix(std::string_view(reinterpret_cast<const char*>(&end), sizeof end));
      for (const uint32_t part : rows[j].part) mix(part ? drawnText(*texts_[part]) : std::string_view());
    }
    digest_ = h;
    digestGeneration_ = generation_;
  }
  const RoomKey key{digest_, measure.size, measure.perChar};
  auto it = std::find_if(rooms_.begin(), rooms_.end(), [&](const auto& kept) { return kept.first == key; });
  if (it == rooms_.end()) {
    // As many as a few rebuilds of other texts and back, and the measures.
    constexpr size_t kKept = 8;
    if (rooms_.size() >= kKept) rooms_.erase(rooms_.begin());
    const int64_t least = std::max(widestNeed(measure), BM::kLabelRoom);
    rooms_.emplace_back(key, std::max(decide(least), least));
    it = rooms_.end() - 1;
  }
  const int64_t most = BM::mostLabelRoom(W);
  return most <= BM::kLabelRoom ? BM::kLabelRoom : std::min(it->second, most);
}

const std::string& BarLabels::Group::form(int32_t j) const {
  static const std::string none;
  const auto at = static_cast<size_t>(j - key_.begin);
  if (at >= itemOf_.size()) return none;
  const std::optional<std::string>& f = set_.form(itemOf_[at]);
  return f ? *f : none;
}

const BarLabels::Group& BarLabels::group(int32_t begin, int32_t end, int32_t from, int32_t to, int64_t room,
                                         const TextMeasure& measure) {
  const Group::Key key{generation_, begin, end};
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const std::unique_ptr<Group>& g) { return g->key_ == key; });
  if (it == groups_.end()) {
    // Rows of the same parts are one item, looked up by their ids.
    struct Ids {
      uint32_t part[kKinds];
      bool operator==(const Ids& o) const { return std::equal(part, part + kKinds, o.part); }
    };
    struct IdsHash {
      size_t operator()(const Ids& k) const {
        uint64_t h = 0;
        for (uint32_t p : k.part) h = (h ^ p) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 29));
      }
    };
    std::unordered_map<Ids, uint32_t, IdsHash> itemOfIds;
    const bool known = static_cast<size_t>(end) <= rows.size() && begin >= 0;
    std::vector<Ids> items;
    std::vector<uint32_t> itemOf(known ? static_cast<size_t>(end - begin) : 0);
    for (int32_t j = begin; known && j < end; ++j) {
      Ids ids;
      std::copy(rows[j].part, rows[j].part + kKinds, ids.part);
      auto [at, added] = itemOfIds.try_emplace(ids, static_cast<uint32_t>(items.size()));
      if (added) items.push_back(ids);
      itemOf[static_cast<size_t>(j - begin)] = at->second;
    }
    const auto partsOf = [&](const Ids& ids, std::string_view (&parts)[kKinds]) {
      for (uint32_t k = 0; k < kKinds; ++k) parts[k] = ids.part[k] ? drawnText(*texts_[ids.part[k]]) : std::string_view();
    };
    // The items by their texts, each part after its length, sorted: ids
    // are made anew by every restart, texts are not.
    std::vector<std::string> spelled;
    for (const Ids& ids : items) {
      std::string_view parts[kKinds];
      partsOf(ids, parts);
      std::string& one = spelled.emplace_back();
      for (const std::string_view part : parts) {
        const auto n = static_cast<uint32_t>(part.size());
        one.append(reinterpret_cast<const char*>(&n), sizeof n).append(part);
      }
    }
    std::sort(spelled.begin(), spelled.end());
    std::string content;
    for (const std::string& one : spelled) content.append(one);
    // As many groups as a tall view shows, and some.
    constexpr size_t kKept = 64;
    auto made = std::unique_ptr<Group>(new Group());
    made->key_ = key;
    // A group of the same items before the last restart hands its set over,
    // with the forms made in it; what they tell is asked of the set anew.
    const auto before = std::find_if(groups_.begin(), groups_.end(), [&](const std::unique_ptr<Group>& g) {
      return g->key_.generation != generation_ && g->items_ == content;
    });
    if (before != groups_.end()) {
      made->set_ = std::move((*before)->set_);
      groups_.erase(before);
    } else {
      ++setsMade_;
    }
    made->items_ = std::move(content);
    if (groups_.size() >= kKept) groups_.erase(groups_.begin());
    // Adding an item the set holds answers its index.
    std::vector<uint32_t> setItem(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      std::string_view parts[kKinds];
      partsOf(items[k], parts);
      setItem[k] = made->set_.add(parts);
    }
    made->itemOf_.resize(itemOf.size());
    for (size_t j = 0; j < itemOf.size(); ++j) made->itemOf_[j] = setItem[itemOf[j]];
    groups_.push_back(std::move(made));
    it = groups_.end() - 1;
  }
  if (it + 1 != groups_.end()) {
    std::rotate(it, it + 1, groups_.end());
    it = groups_.end() - 1;
  }
  Group& g = **it;
  std::vector<uint32_t> asked;
  for (int32_t j = std::max(from, begin); j < std::min(to, end); ++j)
    if (static_cast<size_t>(j - begin) < g.itemOf_.size()) asked.push_back(g.itemOf_[static_cast<size_t>(j - begin)]);
  const LabelSet::Told told = g.set_.forms(asked, room, measure);
  if (g.room_ != room) g.told_ = LabelSet::Told::apart;
  g.room_ = room;
  g.told_ = std::max(g.told_, told);
  return g;
}

}  // namespace quorl::chart
