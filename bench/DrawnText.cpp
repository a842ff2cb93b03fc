// Names as drawn (DrawnText.h).
#include "bench/DrawnText.h"

#include "bench/DrawnForm.h"

#include <algorithm>
#include <iterator>

#include "ux/core/UXApplication.h"
#include "ux/core/UXViewDriver.h"

namespace quorl::chart {

namespace {

struct CodeRange {
  uint32_t first, last;
};

// Characters that belong to the character before them, so that no cut
// comes between the two: the common combining marks (Latin, Cyrillic,
// Hebrew, Arabic, Devanagari, Thai, kana), the joiners, the variation
// selectors, the emoji skin tones and the tags of a flag's sequence.
constexpr CodeRange kJoinsBefore[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670},   {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F},
    {0x0951, 0x0957},   {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},   {0x200C, 0x200D}, {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},   {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};
constexpr uint32_t kJoiner = 0x200D;
constexpr uint32_t kNoChar = 0xFFFFFFFFu;
bool regionalIndicator(uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool joinsBefore(uint32_t c) {
  const auto* end = std::end(kJoinsBefore);
  const auto* next =
      std::upper_bound(std::begin(kJoinsBefore), end, c, [](uint32_t v, const CodeRange& r) { return v < r.first; });
  return next != std::begin(kJoinsBefore) && c <= next[-1].last;
}

bool upperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The bytes of the escape of a shown name (Stdio::lineOf) at byte i, a
// backslash: "\\", "\n", "\r", "\t", "\x" and two hex digits, "\…"; 0
// where the backslash begins none.
size_t escapeAt(std::string_view t, size_t i) {
  const std::string_view e = t.substr(i);
  if (e.size() < 2) return 0;
  if (e[1] == '\\' || e[1] == 'n' || e[1] == 'r' || e[1] == 't') return 2;
  if (e[1] == 'x') return e.size() >= 4 && upperHex(e[2]) && upperHex(e[3]) ? 4 : 0;
  return e.substr(1).starts_with(kEllipsis) ? 1 + kEllipsis.size() : 0;
}

// The byte an escape "\xHH" at i stands for; -1 where none stands there.
int escapedByte(std::string_view t, size_t i) {
  if (i >= t.size() || t[i] != '\\' || escapeAt(t, i) != 4 || t[i + 1] != 'x') return -1;
  const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  return digit(t[i + 2]) * 16 + digit(t[i + 3]);
}

// The bytes of the escapes of one UTF-8 sequence at i, an escape "\xHH":
// Stdio::lineOf writes a character it escapes (U+200B: "\xE2\x80\x8B"), and
// each byte of a sequence cut short ("\xE2\x80"), as the escapes of its
// bytes; to a reader they are one character. A lead byte's escape keeps
// the escapes of the continuation bytes after it that a decoder would read
// with it (the longest well-formed beginning of a sequence); any other
// escape stands alone.
size_t sequenceEscapesAt(std::string_view t, size_t i) {
  const int lead = escapedByte(t, i);
  int more = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
  // The second byte's range is narrower after some leads (no overlong
  // forms, no surrogates, nothing past U+10FFFF).
  int low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  size_t at = i + 4;
  for (int b; more > 0 && (b = escapedByte(t, at)) >= low && b <= high; --more, at += 4) low = 0x80, high = 0xBF;
  return at - i;
}

}  // namespace

size_t findCut(std::string_view t, size_t from) {
  for (size_t at = t.find(kEllipsis, from); at != std::string_view::npos; at = t.find(kEllipsis, at + 1)) {
    size_t slashes = 0;
    while (slashes < at && t[at - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) return at;
  }
  return std::string_view::npos;
}

DrawnForm::DrawnForm(std::string text) : text_(std::move(text)) {
  for (size_t at = findCut(text_); at != std::string_view::npos; at = findCut(text_, at + kEllipsis.size()))
    cuts_.push_back(static_cast<uint32_t>(at));
}

size_t rfindCut(std::string_view t) {
  size_t last = std::string_view::npos;
  for (size_t at = findCut(t); at != std::string_view::npos; at = findCut(t, at + kEllipsis.size())) last = at;
  return last;
}

std::vector<uint32_t> charStarts(std::string_view t) {
  std::vector<uint32_t> starts;
  uint32_t before = kNoChar;  // the character before, kNoChar after an escape or a stray byte
  bool pairOpen = false;      // a regional indicator before waits for its other half
  for (size_t i = 0; i < t.size();) {
    uint32_t c = kNoChar;
    size_t n = t[i] == '\\' ? escapeAt(t, i) : 0;
    if (n == 4 && t[i + 1] == 'x') n = sequenceEscapesAt(t, i);
    if (n == 0) {
      n = String::_decodeUtf8(reinterpret_cast<const uint8_t*>(t.data() + i), static_cast<uint32_t>(t.size() - i), &c);
      if (n == 0) n = 1, c = kNoChar;
    }
    const bool pairs = regionalIndicator(c) && pairOpen;
    if (starts.empty() || !(joinsBefore(c) || before == kJoiner || pairs)) starts.push_back(static_cast<uint32_t>(i));
    pairOpen = regionalIndicator(c) && !pairs;
    before = c;
    i += n;
  }
  starts.push_back(static_cast<uint32_t>(t.size()));
  return starts;
}

bool endsBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend(), [](char x, char y) {
    return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
  });
}

std::vector<std::string_view> reversedTexts(const std::vector<std::string_view>& texts, std::string& bytes) {
  std::vector<std::string_view> views;
  size_t total = 0;
  for (std::string_view t : texts) total += t.size();
  bytes.clear();
  bytes.reserve(total);
  for (std::string_view t : texts) bytes.append(t.rbegin(), t.rend());
  views.reserve(texts.size());
  for (size_t i = 0, at = 0; i < texts.size(); at += texts[i].size(), ++i)
    views.push_back(std::string_view(bytes).substr(at, texts[i].size()));
  return views;
}

std::vector<uint32_t> sortedOrder(const std::vector<std::string_view>& texts, bool backwards) {
  std::vector<uint32_t> order(texts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!backwards) {
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
    return order;
  }
  std::string reversed;
  const std::vector<std::string_view> views = reversedTexts(texts, reversed);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return views[a] < views[b]; });
  return order;
}

uint32_t charCount(std::string_view t) {
  uint32_t n = 0;
  for (char c : t) n += !continuation(c);
  return n;
}

int64_t TextMeasure::widthOf(std::string_view text) const {
  if (!gDriver) return static_cast<int64_t>(charCount(after) + charCount(text)) * perChar;
  // The driver reads up to a NUL; many thousand texts are measured at a
  // draw, in one buffer a thread.
  thread_local std::string z;
  z.assign(after).append(text);
  return gDriver->textWidth(z.c_str(), size);
}

std::string fitText(std::string_view text, int64_t room, const TextMeasure& measure) {
  if (measure.widthOf(text) <= room) return std::string(text);
  // Widths grow with the beginning kept: the longest that fits is found by
  // halving over the character boundaries.
  const std::vector<uint32_t> starts = charStarts(text);
  const auto form = [&](size_t k) { return std::string(text.substr(0, starts[k])).append(kEllipsis); };
  size_t lo = 0, hi = starts.size() - 1;  // form(lo) is tried last; form(hi) is the whole text
  if (measure.widthOf(form(0)) > room) return {};
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    (measure.widthOf(form(mid)) <= room ? lo : hi) = mid;
  }
  return form(lo);
}

FormReader::FormReader(std::string_view form) : form_(form) {
  for (size_t at = findCut(form); at != std::string_view::npos; at = findCut(form, at + kEllipsis.size()))
    cuts_.push_back(static_cast<uint32_t>(at));
}

bool FormReader::readsAs(std::string_view name) const {
  if (cuts_.empty()) return form_ == name;
  const std::string_view head = form_.substr(0, cuts_.front()), tail = form_.substr(cuts_.back() + kEllipsis.size());
  if (head.size() + tail.size() > name.size() || !name.starts_with(head) || !name.ends_with(tail)) return false;
  // The pieces between, each found after the one before it.
  size_t at = head.size();
  const size_t end = name.size() - tail.size();
  for (size_t c = 0; c + 1 < cuts_.size(); ++c) {
    const size_t p = cuts_[c] + kEllipsis.size();
    const std::string_view piece = form_.substr(p, cuts_[c + 1] - p);
    const size_t found = name.substr(at, end - at).find(piece);
    if (found == std::string_view::npos) return false;
    at += found + piece.size();
  }
  return true;
}

bool readsAs(std::string_view form, std::string_view name) { return FormReader(form).readsAs(name); }

}  // namespace quorl::chart
