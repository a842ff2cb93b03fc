// The bar charts' row labels (BarLabels.h).
#include "bench/BarLabels.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "bench/ChartMetrics.h"

namespace quorl::chart {

using BM = BarMetrics;

BarLabels::BarLabels() { restart(); }
BarLabels::~BarLabels() = default;

BarLabels::Group::Group() : set_(BarLabels::joints(), kMachine) {}

const std::vector<std::string>& BarLabels::joints() {
  static const std::vector<std::string> kJoints = {"", "  ", " ", "  ", " + "};
  return kJoints;
}

void BarLabels::restart() {
  ++generation_;
  rows.clear();
  texts_.assign(1, ShownName());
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

uint32_t BarLabels::idOf(const ShownName& text) {
  const std::string_view bytes = text.text();
  const auto [it, added] = idOf_.try_emplace(bytes, static_cast<uint32_t>(texts_.size()));
  if (added) texts_.push_back(text);  // held: the view stays valid
  return it->second;
}

int64_t BarLabels::widestLabel(const TextMeasure& measure) {
  const WidestKey key{generation_, measure.size, measure.perChar};
  if (widest_ >= 0 && widestKey_ == key) return widest_;
  const TextMeasure alone{measure.size, measure.perChar};
  std::vector<int64_t> widths(texts_.size(), -1);  // by text id
  const auto widthOf = [&](uint32_t id) {
    if (widths[id] < 0) widths[id] = alone.widthOf(texts_[id].text());
    return widths[id];
  };
  int64_t jointWidths[kKinds];
  for (uint32_t k = 0; k < kKinds; ++k) jointWidths[k] = alone.widthOf(joints()[k]);
  const auto sumOf = [&](const Row& row) {
    int64_t sum = 0;
    bool any = false;
    for (uint32_t k = 0; k < kKinds; ++k) {
      if (row.part[k] == 0) continue;
      if (any) sum += jointWidths[k];
      sum += widthOf(row.part[k]);
      any = true;
    }
    return sum;
  };
  int64_t most = 0;
  for (const Row& row : rows) most = std::max(most, sumOf(row));
  // The labels within a pixel a piece of the widest, measured whole: as
  // many as a few, else the widest sum and that slack.
  constexpr int64_t kSlack = 2 * kKinds - 1;
  constexpr size_t kMeasured = 64;
  std::vector<const Row*> near;
  std::unordered_set<std::string_view> seen;  // their parts' ids, as bytes
  for (const Row& row : rows) {
    if (sumOf(row) < most - kSlack) continue;
    if (seen.emplace(reinterpret_cast<const char*>(row.part), sizeof row.part).second) near.push_back(&row);
    if (near.size() > kMeasured) break;
  }
  int64_t widest = most;
  if (near.size() > kMeasured) {
    widest += kSlack;
  } else {
    std::string whole;
    for (const Row* row : near) {
      whole.clear();
      for (uint32_t k = 0; k < kKinds; ++k) {
        if (row->part[k] == 0) continue;
        if (!whole.empty()) whole += joints()[k];
        whole += texts_[row->part[k]].text();
      }
      widest = std::max(widest, measure.widthOf(whole));
    }
  }
  widestKey_ = key;
  widest_ = widest;
  return widest;
}

int64_t BarLabels::columnRoom(int64_t W, const TextMeasure& measure) {
  const int64_t most = BM::mostLabelRoom(W);
  if (most <= BM::kLabelRoom) return BM::kLabelRoom;
  return std::clamp(widestLabel(measure), BM::kLabelRoom, most);
}

const DrawnForm& BarLabels::Group::form(int32_t j) const {
  static const DrawnForm none;
  const auto at = static_cast<size_t>(j - key_.begin);
  if (at >= itemOf_.size()) return none;
  const std::optional<DrawnForm>& f = set_.form(itemOf_[at]);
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
      for (uint32_t k = 0; k < kKinds; ++k) parts[k] = ids.part[k] ? texts_[ids.part[k]].text() : std::string_view();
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
    auto made = std::unique_ptr<Group>(new Group());
    made->key_ = key;
    // A group of the same items before the last restart hands its set over,
    // with the forms made in it; what they tell is asked of the set anew.
    const auto before = std::find_if(groups_.begin(), groups_.end(), [&](const std::unique_ptr<Group>& g) {
      return g->key_.generation != generation_ && g->items_ == content;
    });
    if (before != groups_.end()) {
      made->set_ = std::move((*before)->set_);
      keptRows_ -= (*before)->itemOf_.size();
      groups_.erase(before);
    } else {
      ++setsMade_;
    }
    made->items_ = std::move(content);
    // The groups drawn longest ago let go.
    const auto rowsOf = [](const std::unique_ptr<Group>& g) { return g->itemOf_.size(); };
    while (!groups_.empty() && (groups_.size() >= kKeptGroups || keptRows_ + itemOf.size() > kKeptRows)) {
      keptRows_ -= rowsOf(groups_.front());
      groups_.erase(groups_.begin());
    }
    // Adding an item the set holds answers its index.
    std::vector<uint32_t> setItem(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      std::string_view parts[kKinds];
      partsOf(items[k], parts);
      setItem[k] = made->set_.add(parts);
    }
    made->itemOf_.resize(itemOf.size());
    for (size_t j = 0; j < itemOf.size(); ++j) made->itemOf_[j] = setItem[itemOf[j]];
    keptRows_ += made->itemOf_.size();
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
