// Names as drawn: the width of a text at a text size, a text fitted to a
// room, and the one rule of which names a drawn text stands for.
//
//   charCount              the characters of a shown text
//   TextMeasure, fitText   a drawn text's width; its beginning to a room
//   readsAs                the reading rule: which names a drawn form stands for
//   charStarts, findCut    where a drawn text may be cut, where it is
//   endsBefore, reversedTexts, sortedOrder   the order helpers the short forms share
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/TextKeys.h"
#include "foundation/String.h"

namespace quorl::chart {

// The characters of a UTF-8 text.
uint32_t charCount(std::string_view text);

// A drawn text's width in pixels at one text size: the driver's measure,
// or without a driver `perChar` pixels a character. With `after`, a text
// is measured standing after it, the two as one.
struct TextMeasure {
  int32_t size;
  int64_t perChar;
  std::string_view after{};
  int64_t widthOf(std::string_view text) const;
  bool operator==(const TextMeasure&) const = default;
};

// The mark of a cut in a drawn name: "…" (U+2026). A name's own "…" is
// drawn escaped, "\…" (Stdio::lineOf), and marks no cut.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// The first cut mark of t at or after byte `from`, the last one of t;
// npos where there is none.
size_t findCut(std::string_view t, size_t from = 0);
size_t rfindCut(std::string_view t);

// The text whole when it is at most `room` pixels wide, else its longest
// beginning that fits with the ellipsis after it, cut only where charStarts
// lets it; "" when not even the ellipsis fits.
std::string fitText(std::string_view text, int64_t room, const TextMeasure& measure);

// The one reading rule of every drawn name. Every cut carries its mark, so
// a drawn text without an ellipsis is whole: it stands for the name equal
// to it alone. A form with ellipses stands for the names its first piece
// begins, its last piece ends, and its pieces between occur in, in order
// between them (an ellipsis may stand for nothing). A list of drawn names
// reads when each form stands for its own name alone among the names of
// the list, wherever the room holds such a form. Letter case ignored, the
// rule is read on folded texts (textkeys::folded) of both sides.
bool readsAs(std::string_view form, std::string_view name);

// One form read against many names: its cut marks found once.
class FormReader {
 public:
  explicit FormReader(std::string_view form);
  bool readsAs(std::string_view name) const;

 private:
  std::string_view form_;
  std::vector<uint32_t> cuts_;  // where each cut mark begins
};

// Whether byte c continues a UTF-8 character.
inline bool continuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }
// Where t may be cut, and one past its end: the starts of what a reader
// sees as one character. A combining mark, a joiner, a variation selector,
// a skin tone or a tag stays with the character before it, a character
// after a joiner with the joiner, the two halves of a flag together; the
// escapes of a shown name (Stdio::lineOf: "\t", "\\", "\…", "\xHH") stand
// whole, the "\xHH" escapes of the bytes of one UTF-8 sequence together
// ("\xE2\x80\x8B"; "\xE2\x80" of one cut short). The short forms count and
// cut their texts in these.
std::vector<uint32_t> charStarts(std::string_view t);
// Bytes compared unsigned from the end, as the sorted orders compare them.
bool endsBefore(std::string_view a, std::string_view b);
// Each text's bytes reversed, one after another in `bytes`, and a view of
// each: ordered from the front, they are the texts ordered from the end.
std::vector<std::string_view> reversedTexts(const std::vector<std::string_view>& texts, std::string& bytes);
// The places of texts in order of their bytes from the front (or,
// backwards, from the end).
std::vector<uint32_t> sortedOrder(const std::vector<std::string_view>& texts, bool backwards);

}  // namespace quorl::chart
