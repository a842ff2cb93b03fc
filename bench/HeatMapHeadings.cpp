// Which drawn headings and names a reader could take for another's
// (HeatMapHeadings.h).
//
// Each part is read on its own first: for every distinct text of the part,
// the distinct texts of items its form reads as, found through a ReadingIndex
// of the part's texts folded. An item is then alike when some other item
// has, in every part, a text its form reads as: its parts' readers are few,
// so their combinations are looked up among the items. The work is
// bounded: a form that reads as many texts, many combinations, or a form
// the index could not read within its allowance make the item alike.
#include "bench/HeatMapHeadings.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "bench/DrawnText.h"
#include "bench/NameParts.h"
#include "bench/TextKeys.h"

namespace quorl::chart {

namespace {

constexpr size_t kMostReaders = kReadAlikeMostReaders;
constexpr uint64_t kMostCombinations = kReadAlikeMostCombinations;

// One part read on its own.
struct PartReading {
  std::vector<uint32_t> id;  // by item: its distinct text
  // By distinct text: the distinct texts its form reads as, its own first;
  // none when the form does not read as its own text, reads as too many or
  // could not be read within the index's allowance (the item is alike).
  std::vector<std::vector<uint32_t>> readers;
};

// `enough`: the readers of a form past its own text that settle its item.
PartReading readingOf(const ItemPart& part, size_t enough) {
  PartReading out;
  std::unordered_map<std::string, uint32_t> idOf;  // by where the text splits, then its bytes
  std::vector<std::string_view> texts, forms;
  std::vector<uint32_t> distinct;  // by text of the part
  std::string key;
  for (size_t k = 0; k < part.texts.size(); ++k) {
    const uint32_t split = k < part.splits.size() ? part.splits[k] : 0;
    key.assign(reinterpret_cast<const char*>(&split), sizeof split).append(part.texts[k]);
    const auto [it, added] = idOf.try_emplace(key, static_cast<uint32_t>(texts.size()));
    if (added) {
      texts.push_back(part.texts[k]);
      forms.push_back(part.forms[k]);
    }
    distinct.push_back(it->second);
  }
  std::vector<uint8_t> used(texts.size(), 0);  // by distinct text: some item's
  for (const uint32_t k : part.of) out.id.push_back(distinct[k]), used[distinct[k]] = 1;
  std::vector<std::string> folded;
  for (const std::string_view t : texts) folded.push_back(textkeys::folded(t));
  const ReadingIndex index(std::vector<std::string_view>(folded.begin(), folded.end()));
  const auto D = static_cast<uint32_t>(texts.size());
  out.readers.resize(D);
  for (uint32_t d = 0; d < D; ++d) {
    const std::string f = textkeys::folded(forms[d]);
    if (!readsAs(f, folded[d])) continue;
    std::vector<uint32_t>& readers = out.readers[d];
    readers.push_back(d);
    const ReadingIndex::Reading r = index.reading(f, [&](uint32_t k) {
      if (k != d && used[k]) readers.push_back(k);
      return readers.size() > enough;
    });
    if (r == ReadingIndex::Reading::unknown || readers.size() > kMostReaders) {
      readers.clear();
      continue;
    }
    std::sort(readers.begin() + 1, readers.end());
    readers.erase(std::unique(readers.begin() + 1, readers.end()), readers.end());
  }
  return out;
}

}  // namespace

std::vector<uint8_t> readAlike(std::span<const ItemPart> parts) {
  const size_t N = parts.empty() ? 0 : parts.front().of.size();
  std::vector<uint8_t> alike(N, 0);
  if (N == 0) return alike;
  std::vector<PartReading> readings;
  // One part: any other reader makes an item alike.
  const size_t enough = parts.size() == 1 ? 1 : kMostReaders;
  for (const ItemPart& part : parts) readings.push_back(readingOf(part, enough));
  // Each item's distinct texts, one after another, as its key.
  const auto keyOf = [&](const auto& idAt) {
    std::string key;
    for (size_t p = 0; p < parts.size(); ++p) {
      const uint32_t id = idAt(p);
      key.append(reinterpret_cast<const char*>(&id), sizeof id);
    }
    return key;
  };
  // The items by their keys, made when some item's forms read as more
  // than its own texts (most maps have none).
  std::unordered_map<std::string, uint32_t> items;
  const auto itemsByKey = [&]() -> const std::unordered_map<std::string, uint32_t>& {
    if (items.empty())
      for (uint32_t i = 0; i < N; ++i) items.try_emplace(keyOf([&](size_t p) { return readings[p].id[i]; }), i);
    return items;
  };

  std::vector<const std::vector<uint32_t>*> lists(parts.size());
  std::vector<uint32_t> at(parts.size());
  for (uint32_t i = 0; i < N; ++i) {
    uint64_t combinations = 1;
    for (size_t p = 0; p < parts.size(); ++p) {
      lists[p] = &readings[p].readers[readings[p].id[i]];
      combinations = std::min(combinations * lists[p]->size(), kMostCombinations + 1);
    }
    if (combinations != 1) {
      alike[i] = combinations == 0 || combinations > kMostCombinations;
      if (alike[i]) continue;
      // Every combination but the item's own (all firsts), in the order of
      // a counter whose digits are the parts.
      std::fill(at.begin(), at.end(), 0);
      for (uint64_t c = 1; c < combinations && !alike[i]; ++c) {
        for (size_t p = 0; p < parts.size(); ++p) {
          if (++at[p] < lists[p]->size()) break;
          at[p] = 0;
        }
        alike[i] = itemsByKey().count(keyOf([&](size_t p) { return (*lists[p])[at[p]]; })) > 0;
      }
    }
  }
  return alike;
}

}  // namespace quorl::chart
