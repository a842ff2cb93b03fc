// What the heat map's title rows and names column show: every column's
// heading and every line's name in its short form (NameParts.h), and
// which of them a reader could take for another's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/DrawnForm.h"

namespace quorl {

// Made by HeatMap::headings for one build at one width, and not changed
// after: a drawing holds it by reference for the whole of its pass.
struct HeatMapHeadings {
  // Two lines (series, setting) or three (series, setting, machine).
  int64_t lines = 2;
  // By column: the series line, the setting line, and with three lines the
  // machine's own line ("" for a column without a machine).
  std::vector<chart::DrawnForm> series, settings, machines;
  // By line of the map: its benchmark's name.
  std::vector<chart::DrawnForm> names;
  // The columns whose heading, and the lines whose name, a reader could
  // take for another column's or line's.
  uint32_t alikeColumns = 0, alikeNames = 0;
  bool alike() const { return alikeColumns > 0 || alikeNames > 0; }
};

namespace chart {

// One part of a list of items (a column's series, its setting...): the
// texts of that part with the form drawn for each, and each item's text.
// Items share their texts: a text may stand more than once. An item's parts
// are drawn one after another, each ending where the next begins. Where a
// text is made of parts of its own (a machine's CPU and GPU), `splits` (by
// text, or empty for none) says where: texts of the same bytes split
// elsewhere are other texts, each read as the other.
struct ItemPart {
  std::vector<std::string_view> texts, forms;  // by text
  std::vector<uint32_t> splits;                // by text, or empty
  std::vector<uint32_t> of;                    // by item: its text
};

// Which items' drawn parts could be another item's, by the reading rule
// (readsAs) with ASCII letter case ignored: an item is alike when each of
// its forms reads as the same part of one other item, or when a form does
// not read as its own text. Items with the same texts (split alike) in
// every part are one item. By item, 1 for alike. The work is bounded: of
// items of more than one part, one whose form reads as kReadAlikeMostReaders other texts
// of a part (some item's), or whose forms' readers (its own texts among
// them) make more than kReadAlikeMostCombinations combinations, is alike
// unread, as is one a lookup could not finish within its index's allowance
// (ReadingIndex).
inline constexpr size_t kReadAlikeMostReaders = 256;
inline constexpr uint64_t kReadAlikeMostCombinations = 1u << 12;
std::vector<uint8_t> readAlike(std::span<const ItemPart> parts);

}  // namespace chart
}  // namespace quorl
