// Names as drawn (DrawnText.h).
#include "bench/DrawnText.h"

#include <algorithm>

#include "ux/core/UXApplication.h"
#include "ux/core/UXViewDriver.h"

namespace quorl::chart {

std::vector<uint32_t> charStarts(std::string_view t) {
  std::vector<uint32_t> starts;
  for (uint32_t i = 0; i < t.size(); ++i)
    if (!continuation(t[i])) starts.push_back(i);
  starts.push_back(static_cast<uint32_t>(t.size()));
  return starts;
}

bool endsBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend(), [](char x, char y) {
    return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
  });
}

std::vector<uint32_t> sortedOrder(const std::vector<std::string_view>& texts, bool backwards) {
  std::vector<uint32_t> order(texts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!backwards) {
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
    return order;
  }
  // Each text's bytes reversed, one after another, compared as they lie.
  std::string reversed;
  std::vector<std::string_view> views;
  size_t total = 0;
  for (std::string_view t : texts) total += t.size();
  reversed.reserve(total);
  for (std::string_view t : texts) reversed.append(t.rbegin(), t.rend());
  for (size_t i = 0, at = 0; i < texts.size(); at += texts[i].size(), ++i)
    views.push_back(std::string_view(reversed).substr(at, texts[i].size()));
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

bool readsAs(std::string_view form, std::string_view name) {
  const size_t first = form.find(kEllipsis);
  if (first == std::string_view::npos) return form == name;
  const size_t last = form.rfind(kEllipsis);
  const std::string_view head = form.substr(0, first), tail = form.substr(last + kEllipsis.size());
  if (head.size() + tail.size() > name.size() || !name.starts_with(head) || !name.ends_with(tail)) return false;
  // The pieces between, each found after the one before it.
  size_t at = head.size();
  const size_t end = name.size() - tail.size();
  for (size_t p = first + kEllipsis.size(); p < last;) {
    const size_t next = form.find(kEllipsis, p);
    const std::string_view piece = form.substr(p, next - p);
    const size_t found = name.substr(at, end - at).find(piece);
    if (found == std::string_view::npos) return false;
    at += found + piece.size();
    p = next + kEllipsis.size();
  }
  return true;
}

FoldedTexts::FoldedTexts(std::span<const std::string_view> given, std::span<const std::string_view> ties) {
  const auto n = static_cast<uint32_t>(given.size());
  for (const std::string_view v : given) texts.push_back(textkeys::folded(v));
  front.resize(n);
  for (uint32_t k = 0; k < n; ++k) front[k] = k;
  std::sort(front.begin(), front.end(), [&](uint32_t a, uint32_t b) {
    if (texts[a] != texts[b]) return texts[a] < texts[b];
    return ties.empty() ? a < b : ties[a] < ties[b];
  });
  back = sortedOrder(std::vector<std::string_view>(texts.begin(), texts.end()), true);
}

}  // namespace quorl::chart
