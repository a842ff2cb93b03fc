// Which texts a drawn form reads as (ReadingIndex.h).
//
//   Grams            the places of the texts by the bytes that stand
//                    there, and the places holding a piece
//   ReadingIndex       the two sorted orders, the allowance, the lookup
#include "bench/ReadingIndex.h"

#include <algorithm>
#include <bit>

#include "bench/DrawnText.h"

namespace quorl::chart {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Lookups whose smallest candidate set is no larger than this read it
// without looking further.
constexpr uint32_t kReadAtOnce = 32;

// The bytes of a gram: the places of the texts are indexed by the kGram
// bytes from there (fewer at a text's end). A lookup takes at most
// kMostWindows grams of a piece.
constexpr uint32_t kGram = 8;
constexpr size_t kMostWindows = 24;

uint32_t sharedFront(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t k = 0;
  while (k < n && a[k] == b[k]) ++k;
  return static_cast<uint32_t>(k);
}

uint32_t sharedBack(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t k = 0;
  while (k < n && a[a.size() - 1 - k] == b[b.size() - 1 - k]) ++k;
  return static_cast<uint32_t>(k);
}

// Up to kGram bytes of a text from one place, the first in the highest
// byte, zeros after the last.
uint64_t packed(std::string_view bytes) {
  uint64_t g = 0;
  for (size_t k = 0; k < kGram; ++k) g = g << 8 | (k < bytes.size() ? static_cast<uint8_t>(bytes[k]) : 0u);
  return g;
}

}  // namespace

// ---------------------------------------------------------------------------
// The grams of the texts
//
// A place of a text holds the same gram as the text before it in the order
// from the front where the two share their bytes through the gram's end
// (its front parent), and as the text before it in the order from the end
// where the two differ and share their bytes from the place on (its back
// parent). Only the places with neither parent are kept, sorted by their
// grams: the places that texts share with their neighbours (long shared
// beginnings and endings) are not kept again for every text. The places
// holding a gram are the kept ones and their children, each found once by
// going from a place to the next text in either order where that place's
// parent is this one (its front parent first). Every place is found: from
// any place, its parents lead to a kept one, since a step to the front
// parent keeps what stands before the gram and takes a smaller rest after
// it, and a step to the back parent (texts that differ) keeps the rest and
// takes a smaller beginning, and a step between equal texts (the front
// parent alone) goes to an earlier one in the front order: no step comes
// back.
struct ReadingIndex::Grams {
  struct Place {
    uint64_t gram;
    uint32_t text, at;
    // Where all the places of the gram are those of a run of an order from
    // this one's text on: its length in the front order and in the order
    // from the end; 0 where they are not.
    uint32_t frontRun = 0, backRun = 0;
  };
  const std::vector<std::string_view>& texts;
  std::vector<Place> kept;  // by gram, then by its length
  // By text: the next text in each order, the bytes it shares with it, and
  // the bytes it shares with the one before it (the end's only where the
  // two differ).
  std::vector<uint32_t> frontNext, frontShared, frontSharedBefore;
  std::vector<uint32_t> backNext, backShared, backSharedBefore;
  const std::vector<uint32_t> &front, &back, &frontRank, &backRank;

  Grams(const std::vector<std::string_view>& t, const std::vector<uint32_t>& frontOrder,
        const std::vector<uint32_t>& backOrder, const std::vector<uint32_t>& frontRanks,
        const std::vector<uint32_t>& backRanks)
      : texts(t), front(frontOrder), back(backOrder), frontRank(frontRanks), backRank(backRanks) {
    const auto D = static_cast<uint32_t>(t.size());
    const auto link = [&](const std::vector<uint32_t>& order, bool fromEnd, std::vector<uint32_t>& next,
                          std::vector<uint32_t>& shared, std::vector<uint32_t>& before) {
      next.assign(D, kNone), shared.assign(D, 0), before.assign(D, 0);
      for (uint32_t r = 0; r + 1 < order.size(); ++r) {
        const uint32_t a = order[r], b = order[r + 1];
        uint32_t s = fromEnd ? sharedBack(t[a], t[b]) : sharedFront(t[a], t[b]);
        if (fromEnd && t[a] == t[b]) s = 0;  // equal texts are linked from the front alone
        next[a] = b, shared[a] = s, before[b] = s;
      }
    };
    link(front, false, frontNext, frontShared, frontSharedBefore);
    link(back, true, backNext, backShared, backSharedBefore);
    std::vector<uint32_t> least, links;  // along a run
    for (uint32_t e = 0; e < D; ++e) {
      const auto size = static_cast<uint32_t>(t[e].size());
      // Places through the shared beginning have a front parent; places
      // from the shared ending on a back parent.
      const uint32_t from = frontSharedBefore[e] >= kGram ? frontSharedBefore[e] - kGram + 1 : 0;
      const uint32_t to = size - std::min(size, backSharedBefore[e]);
      if (from >= to) continue;
      const size_t first = kept.size();
      for (uint32_t at = from; at < to; ++at) kept.push_back({packed(t[e].substr(at)), e, at});
      // The runs of the front order from e: a place at `at` holds the gram
      // of the next text's place while the two share at + kGram bytes; the
      // run is one of the gram's places where no text of it shares its
      // ending from there with its next from the end (the place from which
      // it does: `endsShared`). The first kept place has the longest run.
      const auto endsShared = [&](uint32_t v) {
        return backNext[v] == kNone ? kNone : static_cast<uint32_t>(t[v].size()) - backShared[v];
      };
      // least: by length of the run, the least endsShared of its texts;
      // links: the least bytes shared along it.
      least.assign(1, endsShared(e));
      links.clear();
      for (uint32_t r = frontRank[e]; r + 1 < D && frontShared[front[r]] >= from + kGram; ++r) {
        links.push_back(std::min(links.empty() ? kNone : links.back(), frontShared[front[r]]));
        least.push_back(std::min(least.back(), endsShared(front[r + 1])));
      }
      for (size_t k = first, length = least.size(); k < kept.size(); ++k) {
        Place& p = kept[k];
        while (length > 1 && links[length - 2] < p.at + kGram) --length;
        if (p.at < least[length - 1]) p.frontRun = static_cast<uint32_t>(length);
      }
      // The same from the end: a place `ending` bytes before the end; the
      // last kept place has the longest run; a text of it must share no
      // beginning through the gram with its next from the front.
      const auto beginsShared = [&](uint32_t v, uint32_t ending) {  // whether v's place has a front child
        return frontNext[v] != kNone && frontShared[v] + ending >= static_cast<uint32_t>(t[v].size()) + kGram;
      };
      const uint32_t shortest = size - (to - 1);
      links.clear();  // here: the endings shared along the run
      for (uint32_t r = backRank[e]; r + 1 < D && backShared[back[r]] >= shortest; ++r) links.push_back(backShared[back[r]]);
      for (size_t k = kept.size(); k-- > first;) {
        Place& p = kept[k];
        const uint32_t ending = size - p.at;
        uint32_t length = 1;
        while (length - 1 < links.size() && links[length - 1] >= ending) ++length;
        bool pure = true;
        for (uint32_t j = 0; j < length && pure; ++j) pure = !beginsShared(back[backRank[e] + j], ending);
        if (pure) p.backRun = length;
      }
    }
    std::sort(kept.begin(), kept.end(), [&](const Place& a, const Place& b) {
      return a.gram != b.gram ? a.gram < b.gram : lengthOf(a) < lengthOf(b);
    });
  }

  uint32_t lengthOf(const Place& p) const {
    return std::min<uint32_t>(kGram, static_cast<uint32_t>(texts[p.text].size()) - p.at);
  }

  // The kept places whose grams begin with `piece` (kGram bytes at most).
  std::pair<uint32_t, uint32_t> run(std::string_view piece) const {
    const uint64_t g = packed(piece);
    const auto size = static_cast<uint32_t>(piece.size());
    const uint64_t rest = size >= kGram ? 0 : ~uint64_t{0} >> (8 * size);  // the bytes after the piece
    const auto from = std::partition_point(kept.begin(), kept.end(), [&](const Place& p) {
      return p.gram != g ? p.gram < g : lengthOf(p) < size;
    });
    const auto to = std::partition_point(from, kept.end(), [&](const Place& p) { return p.gram <= (g | rest); });
    return {static_cast<uint32_t>(from - kept.begin()), static_cast<uint32_t>(to - kept.begin())};
  }

  // The texts holding the grams of a run of kept places, gathered a place
  // at a time (a text once for each place).
  struct Holders {
    const Grams* grams = nullptr;
    uint32_t next = 0, end = 0;
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // places found, their children not yet
    std::vector<uint32_t> texts;                       // the texts of the places gone through
    bool done = false;
    // Goes through one more place; false when there is none.
    bool take() {
      if (stack.empty()) {
        if (next == end) return !(done = true);
        const Place& p = grams->kept[next++];
        stack.push_back({p.text, p.at});
      }
      const auto [e, at] = stack.back();
      stack.pop_back();
      grams->children(e, at, stack);
      texts.push_back(e);
      return true;
    }
  };

  void children(uint32_t e, uint32_t at, std::vector<std::pair<uint32_t, uint32_t>>& out) const {
    if (const uint32_t u = frontNext[e]; u != kNone && frontShared[e] >= at + kGram) out.push_back({u, at});
    const auto size = static_cast<uint32_t>(texts[e].size());
    if (const uint32_t u = backNext[e]; u != kNone && size - at <= backShared[e]) {
      const uint32_t there = at + static_cast<uint32_t>(texts[u].size()) - size;
      if (frontSharedBefore[u] < there + kGram) out.push_back({u, there});  // else its parent is the front one
    }
  }
};

// ---------------------------------------------------------------------------
// The index

ReadingIndex::ReadingIndex(std::vector<std::string_view> texts) : ReadingIndex(texts, sortedOrder(texts, false)) {}

ReadingIndex::ReadingIndex(std::vector<std::string_view> texts, std::vector<uint32_t> frontOrder)
    : texts_(std::move(texts)), frontOrder_(std::move(frontOrder)), frontRank_(texts_.size()) {
  for (uint32_t k = 0; k < frontOrder_.size(); ++k) frontRank_[frontOrder_[k]] = k;
  const uint64_t count = std::max<uint64_t>(texts_.size(), 1);
  share_ = std::max(kWorkPerText * static_cast<uint64_t>(std::bit_width(count)), kLeastWork / count);
  most_ = left_ = share_ * count;
}

ReadingIndex::~ReadingIndex() = default;

void ReadingIndex::earn() const { left_ = std::min(most_, left_ + share_); }

bool ReadingIndex::spend(uint64_t work) const {
  if (left_ < work) return false;
  left_ -= work;
  return true;
}

const std::vector<uint32_t>& ReadingIndex::backOrder() const {
  if (!backMade_) {
    backMade_ = true;
    // Each text's bytes reversed, one after another: the order from the
    // end is theirs from the front, and its runs are found as memcmp finds
    // them.
    reversedAt_ = reversedTexts(texts_, reversed_);
    backOrder_ = sortedOrder(reversedAt_, false);
    backRank_.resize(texts_.size());
    for (uint32_t k = 0; k < backOrder_.size(); ++k) backRank_[backOrder_[k]] = k;
  }
  return backOrder_;
}

const ReadingIndex::Grams& ReadingIndex::grams() const {
  if (!grams_) {
    grams_ = std::make_unique<Grams>(texts_, frontOrder_, backOrder(), frontRank_, backRank_);
    mark_.assign(texts_.size(), 0);
  }
  return *grams_;
}

namespace {

// The run of `order` (texts sorted by their bytes, textOf(k) the text of
// k) whose texts begin with `key`, found by halving.
template <class TextOf>
std::pair<uint32_t, uint32_t> runOf(const std::vector<uint32_t>& order, const TextOf& textOf, std::string_view key) {
  const auto from = std::partition_point(order.begin(), order.end(), [&](uint32_t k) { return textOf(k) < key; });
  const auto to = std::partition_point(from, order.end(), [&](uint32_t k) { return textOf(k).starts_with(key); });
  return {static_cast<uint32_t>(from - order.begin()), static_cast<uint32_t>(to - order.begin())};
}

}  // namespace

// A piece every text begins with (the first and the last in the order do)
// is every text's: no halving.
std::pair<uint32_t, uint32_t> ReadingIndex::frontRun(std::string_view head) const {
  const auto all = static_cast<uint32_t>(frontOrder_.size());
  if (all > 0 && texts_[frontOrder_.front()].starts_with(head) && texts_[frontOrder_.back()].starts_with(head)) return {0, all};
  return runOf(frontOrder_, [&](uint32_t k) { return texts_[k]; }, head);
}

std::pair<uint32_t, uint32_t> ReadingIndex::backRun(std::string_view tail) const {
  const std::vector<uint32_t>& order = backOrder();
  const auto all = static_cast<uint32_t>(order.size());
  if (all > 0 && texts_[order.front()].ends_with(tail) && texts_[order.back()].ends_with(tail)) return {0, all};
  liat_.assign(tail.rbegin(), tail.rend());
  return runOf(order, [&](uint32_t k) { return reversedAt_[k]; }, std::string_view(liat_));
}

// The sets a form's texts lie in: the run of the front order that begins
// with its first piece, the run of the back order that ends with its last,
// and for each piece between the places holding it (a piece longer than a
// gram: each of its grams, kMostWindows of them at most, evenly spread).
// Where the front run (or else the back run) is few, it is read alone, and
// the order from the end and the grams are made only where needed. A gram
// whose places are those of one run of an order narrows that order's run.
// The other grams' places are gone through a place from each in turn,
// without reading a text, until one gram has given all its texts and
// another has too or has taken twice as long: the texts of the first that
// are in the second and in both runs (held there by their marks and ranks)
// are read. Every text f reads as is in every set, so no text it reads as
// is left out, and a lookup costs what the two smallest sets number, times
// the grams.
ReadingIndex::Reading ReadingIndex::reading(std::string_view f, const Found& found) const {
  free_ = kLookupFree;
  // A step of the lookup: its own first, then the allowance's.
  const auto spend = [this](uint64_t work) {
    if (free_ >= work) return free_ -= work, true;
    return this->spend(work);
  };
  if (!spend(1)) return Reading::unknown;
  const size_t first = findCut(f);
  if (first == std::string_view::npos) {
    // Whole, f reads as the texts equal to it alone: the first of the run
    // that begins with it.
    const auto [from, to] = frontRun(f);
    for (uint32_t r = from; r < to && texts_[frontOrder_[r]].size() == f.size(); ++r) {
      if (!spend(1)) return Reading::unknown;
      if (found(frontOrder_[r])) return Reading::found;
    }
    return Reading::none;
  }
  const size_t last = rfindCut(f);
  const std::string_view head = f.substr(0, first), tail = f.substr(last + kEllipsis.size());
  auto front = frontRun(head);
  std::pair<uint32_t, uint32_t> back{0, static_cast<uint32_t>(texts_.size())};
  bool backKnown = false;
  const FormReader form(f);
  const auto reads = [&](uint32_t e) {
    const uint32_t rank = frontRank_[e];
    if (rank < front.first || rank >= front.second) return false;
    if (backKnown && (backRank_[e] < back.first || backRank_[e] >= back.second)) return false;
    return form.readsAs(texts_[e]) && found(e);
  };
  // The texts of a set, each read where `wanted`.
  const auto readAll = [&](uint32_t count, const auto& textAt, const auto& wanted) {
    for (uint32_t k = 0; k < count; ++k) {
      if (!spend(1)) return Reading::unknown;
      const uint32_t e = textAt(k);
      if (wanted(e) && reads(e)) return Reading::found;
    }
    return Reading::none;
  };
  const auto any = [](uint32_t) { return true; };
  const auto inFront = [&](uint32_t k) { return frontOrder_[front.first + k]; };
  const auto inBack = [&](uint32_t k) { return backOrder_[back.first + k]; };
  if (front.second - front.first <= kReadAtOnce) return readAll(front.second - front.first, inFront, any);
  back = backRun(tail);
  backKnown = true;
  const uint32_t runs = std::min(front.second - front.first, back.second - back.first);
  const bool backFewer = back.second - back.first < front.second - front.first;
  const auto readRun = [&](const auto& wanted) {
    return backFewer ? readAll(runs, inBack, wanted) : readAll(runs, inFront, wanted);
  };
  if (runs <= kReadAtOnce) return readRun(any);
  // The grams of the pieces between: a gram whose places are one run of
  // an order narrows that order's run; the others are gone through.
  std::vector<Grams::Holders> holders;
  for (size_t p = first + kEllipsis.size(); p < last;) {
    const size_t next = findCut(f, p);
    const std::string_view piece = f.substr(p, next - p);
    const size_t windows = piece.size() > kGram ? piece.size() - kGram + 1 : piece.empty() ? 0 : 1;
    const size_t step = (windows + kMostWindows - 1) / kMostWindows;
    for (size_t w = 0; w < windows; w += step) {
      const size_t at = std::min(w, windows - 1);
      if (!spend(1)) return Reading::unknown;
      const auto [begin, end] = grams().run(piece.substr(at, kGram));
      if (const Grams::Place* one = end - begin == 1 ? &grams_->kept[begin] : nullptr; one && (one->frontRun || one->backRun)) {
        const bool fromEnd = one->backRun && (!one->frontRun || one->backRun < one->frontRun);
        auto& run = fromEnd ? back : front;
        const uint32_t from = fromEnd ? backRank_[one->text] : frontRank_[one->text];
        const uint32_t to = from + (fromEnd ? one->backRun : one->frontRun);
        run.first = std::max(run.first, from);
        run.second = std::max(run.first, std::min(run.second, to));
        continue;
      }
      holders.push_back({grams_.get(), begin, end, {}, {}});
    }
    p = next + kEllipsis.size();
  }
  const uint32_t fewer = std::min(front.second - front.first, back.second - back.first);
  const bool backFewest = back.second - back.first < front.second - front.first;
  const auto readFewer = [&](const auto& wanted) {
    return backFewest ? readAll(fewer, inBack, wanted) : readAll(fewer, inFront, wanted);
  };
  if (holders.empty() || fewer <= kReadAtOnce) return readFewer(any);
  // Through the grams' places in turn until the first has given all its
  // texts, then the second, or twice the first's count has gone by, or
  // the fewer of the runs has.
  Grams::Holders *fewest = nullptr, *next = nullptr;
  for (uint32_t r = 0; !next && r < fewer && (!fewest || r <= 2 * fewest->texts.size() + 1); ++r)
    for (Grams::Holders& h : holders) {
      if (h.done || &h == fewest) continue;
      if (!spend(1)) return Reading::unknown;
      if (h.take()) continue;
      (fewest ? next : fewest) = &h;
      if (next) break;
    }
  if (!fewest) return readFewer(any);
  const auto inFewest = [&](uint32_t k) { return fewest->texts[k]; };
  if (!next) return readAll(static_cast<uint32_t>(fewest->texts.size()), inFewest, any);
  if (++epoch_ == 0) std::fill(mark_.begin(), mark_.end(), 0), epoch_ = 1;
  for (const uint32_t e : next->texts) mark_[e] = epoch_;
  return readAll(static_cast<uint32_t>(fewest->texts.size()), inFewest, [&](uint32_t e) { return mark_[e] == epoch_; });
}

}  // namespace quorl::chart
