// The bar charts' row labels (BarLabels.h).
#include "bench/BarLabels.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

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
  // Each distinct text measured once, by id; a label's sum its parts'
  // widths and the joints between them. One pass over the rows, in a
  // tight loop: the rows are many, their texts few. By kind and id, a
  // text's width after its kind's joint (0 for none), so that a label
  // whose first part is there sums without a branch.
  const size_t T = texts_.size();
  int64_t jointWidths[kKinds];
  for (uint32_t k = 0; k < kKinds; ++k) jointWidths[k] = alone.widthOf(joints()[k]);
  std::vector<int64_t> after(kKinds * T, 0);
  for (size_t id = 1; id < T; ++id) {
    const int64_t width = alone.widthOf(texts_[id].text());
    for (uint32_t k = 0; k < kKinds; ++k) after[k * T + id] = width + jointWidths[k];
  }
  const auto sumOf = [&](const Row& row) {
    int64_t sum = 0;
    for (uint32_t k = 0; k < kKinds; ++k) sum += after[k * T + row.part[k]];
    if (row.part[0] != 0) return sum - jointWidths[0];
    // Its first part the first kind it has: no joint before it.
    for (uint32_t k = 1; k < kKinds; ++k)
      if (row.part[k] != 0) return sum - jointWidths[k];
    return int64_t{0};
  };
  // The labels within a pixel a piece of the widest, measured whole: as
  // many as a few (each distinct one kept as the pass goes, those the
  // widest so far leaves behind let go), else the widest sum and that
  // slack.
  constexpr int64_t kSlack = 2 * kKinds - 1;
  constexpr size_t kMeasured = 64;
  struct Near {
    int64_t sum;
    const Row* row;
  };
  std::vector<Near> near;
  // The kept rows by their parts, in a table of their own (index + 1, 0
  // for none): most rows near the widest are of a few labels.
  uint8_t slots[256];
  static_assert(kMeasured + 1 < sizeof slots / 2);
  const auto hashOf = [](const Row& row) {
    uint64_t h = 0;
    for (const uint32_t p : row.part) h = (h ^ p) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  };
  const auto slotOf = [&](const Row& row) {
    size_t s = hashOf(row) & (sizeof slots - 1);
    while (slots[s] != 0 && !std::equal(row.part, row.part + kKinds, near[slots[s] - 1u].row->part))
      s = (s + 1) & (sizeof slots - 1);
    return s;
  };
  const auto keepNear = [&](int64_t least) {
    std::erase_if(near, [&](const Near& n) { return n.sum < least; });
    std::fill(std::begin(slots), std::end(slots), uint8_t{0});
    for (size_t i = 0; i < near.size(); ++i) slots[slotOf(*near[i].row)] = static_cast<uint8_t>(i + 1);
  };
  keepNear(0);
  // spilled: the widest sum of a row within the slack not kept for want of
  // room (none yet: the least there is); where it stays within, the widest
  // sum and the slack stand.
  int64_t most = 0, spilled = INT64_MIN;
  for (const Row& row : rows) {
    const int64_t sum = sumOf(row);
    if (sum < most - kSlack) continue;
    if (sum <= most && spilled >= most - kSlack) {
      spilled = std::max(spilled, sum);
      continue;
    }
    most = std::max(most, sum);
    size_t s = slotOf(row);
    if (slots[s] != 0) continue;
    if (near.size() > kMeasured) {
      keepNear(most - kSlack);
      s = slotOf(row);
    }
    if (near.size() > kMeasured) {
      spilled = std::max(spilled, sum);
    } else {
      near.push_back({sum, &row});
      slots[s] = static_cast<uint8_t>(near.size());
    }
  }
  keepNear(most - kSlack);
  int64_t widest = most;
  if (near.size() > kMeasured || spilled >= most - kSlack) {
    widest += kSlack;
  } else {
    std::string whole;
    for (const Near& n : near) {
      whole.clear();
      for (uint32_t k = 0; k < kKinds; ++k) {
        if (n.row->part[k] == 0) continue;
        if (!whole.empty()) whole += joints()[k];
        whole += texts_[n.row->part[k]].text();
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

// Items by their texts, each part after its length, sorted and one after
// another: ids are made anew by every restart, texts are not.
template <typename PartsOf>
std::string BarLabels::spelled(size_t count, const PartsOf& partsOf) {
  std::vector<std::string> each(count);
  for (size_t k = 0; k < count; ++k) {
    std::string_view parts[kKinds];
    partsOf(k, parts);
    for (const std::string_view part : parts) {
      const auto n = static_cast<uint32_t>(part.size());
      each[k].append(reinterpret_cast<const char*>(&n), sizeof n).append(part);
    }
  }
  std::sort(each.begin(), each.end());
  std::string out;
  for (const std::string& one : each) out.append(one);
  return out;
}

const std::string& BarLabels::Group::items() {
  if (items_.empty() && set_.count() > 0)
    items_ = spelled(set_.count(), [&](size_t k, std::string_view (&parts)[kKinds]) {
      for (uint32_t kind = 0; kind < kKinds; ++kind) parts[kind] = set_.part(static_cast<uint32_t>(k), kind);
    });
  return items_;
}

const BarLabels::Group& BarLabels::group(int32_t begin, int32_t end, int32_t from, int32_t to, int64_t room,
                                         const TextMeasure& measure) {
  const Group::Key key{generation_, begin, end};
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const std::unique_ptr<Group>& g) { return g->key_ == key; });
  if (it == groups_.end()) {
    // Rows of the same parts are one item, looked up by their parts in a
    // table of item indices (+ 1, 0 for none).
    const bool known = static_cast<size_t>(end) <= rows.size() && begin >= 0;
    const size_t count = known ? static_cast<size_t>(end - begin) : 0;
    std::vector<const Row*> items;
    std::vector<uint32_t> itemOf(count);
    std::vector<uint32_t> slots(std::bit_ceil(2 * count + 2), 0);
    const size_t mask = slots.size() - 1;
    for (size_t j = 0; j < count; ++j) {
      const Row& row = rows[static_cast<size_t>(begin) + j];
      uint64_t h = 0;
      for (const uint32_t p : row.part) h = (h ^ p) * 0x9E3779B97F4A7C15ull;
      size_t s = static_cast<size_t>(h ^ (h >> 29)) & mask;
      while (slots[s] != 0 && !std::equal(row.part, row.part + kKinds, items[slots[s] - 1]->part)) s = (s + 1) & mask;
      if (slots[s] == 0) {
        items.push_back(&row);
        slots[s] = static_cast<uint32_t>(items.size());
      }
      itemOf[j] = slots[s] - 1;
    }
    const auto partsOf = [&](const Row& row, std::string_view (&parts)[kKinds]) {
      for (uint32_t k = 0; k < kKinds; ++k) parts[k] = row.part[k] ? texts_[row.part[k]].text() : std::string_view();
    };
    auto made = std::unique_ptr<Group>(new Group());
    made->key_ = key;
    // A group of the same items before the last restart hands its set over,
    // with the forms made in it; what they tell is asked of the set anew.
    // The items are compared by their texts, only where a group of as many
    // items was made before the restart: a fresh view has none.
    std::string content;
    const auto before = std::find_if(groups_.begin(), groups_.end(), [&](const std::unique_ptr<Group>& g) {
      if (g->key_.generation == generation_ || g->set_.count() != items.size()) return false;
      if (content.empty()) content = spelled(items.size(), [&](size_t k, std::string_view (&parts)[kKinds]) { partsOf(*items[k], parts); });
      return g->items() == content;
    });
    if (before != groups_.end()) {
      made->set_ = std::move((*before)->set_);
      made->items_ = std::move((*before)->items_);
      keptRows_ -= (*before)->itemOf_.size();
      groups_.erase(before);
    } else {
      ++setsMade_;
    }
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
      partsOf(*items[k], parts);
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
  const uint64_t before = g.set_.formsMade();
  const LabelSet::Told told = g.set_.forms(asked, room, measure);
  formsMade_ += g.set_.formsMade() - before;
  if (g.room_ != room) g.told_ = g.set_.twins() ? LabelSet::Told::alike : LabelSet::Told::apart;
  g.room_ = room;
  g.told_ = std::max(g.told_, told);
  return g;
}

}  // namespace quorl::chart
