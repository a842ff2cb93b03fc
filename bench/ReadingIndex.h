// Which of a list of texts a drawn form reads as (readsAs), found without
// reading them all, and the bound on the work of finding it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::chart {

// The texts a form could read as begin with its first piece, end with its
// last and hold each piece between, in order. The index finds each of
// these sets exactly: a run of the texts sorted by their bytes from the
// front, a run of them sorted from the end, and the places holding a piece
// of any length, short words of a letter or two as well (through the
// 8-byte grams at the places of the texts, each kept once for all the
// texts that share it with their neighbours). A gram whose places are all
// those of one run of an order narrows that order's run; the places of
// the others are gone through a place from each in turn, until the two
// smallest sets are known. Only the texts in them and in both runs (held
// there by their ranks) are read (readsAs): a form costs what its smallest
// sets number, never what the texts sharing its commonest piece number. A
// whole text is one lookup.
//
// The work has a bound. A lookup may take kLookupFree steps (a place gone
// through, a text read: one each) of its own; past that it takes them from
// the index's allowance, which starts at one share for each text, and to
// which `earn` adds a share again (up to what it started with): each form
// a caller makes earns one. A share is kWorkPerText x log2 of the texts,
// or the texts' part of kLeastWork where that is more: a few names may
// each take the last-resort search (NameParts) at every room, many take
// n log n steps in all. Where the allowance is spent a lookup stops and
// answers `unknown`: its caller counts the form as reading as another text
// (not told, the names "read alike"), never waits.
//
// The texts' bytes are read in place and must outlive the index; the order
// from the end and the grams are made on first need.
class ReadingIndex {
 public:
  explicit ReadingIndex(std::vector<std::string_view> texts);
  // The same where the caller has the texts in order of their bytes from
  // the front already (equal texts in any order).
  ReadingIndex(std::vector<std::string_view> texts, std::vector<uint32_t> frontOrder);
  ~ReadingIndex();
  ReadingIndex(const ReadingIndex&) = delete;
  ReadingIndex& operator=(const ReadingIndex&) = delete;

  // Calls found(k) for texts k that form f reads as until it answers true
  // (a text may be offered more than once). `found`: found answered true;
  // `none`: every text f reads as was offered, and found answered false;
  // `unknown`: the allowance was spent before either was known.
  using Found = std::function<bool(uint32_t)>;
  enum class Reading : uint8_t { none, found, unknown };
  Reading reading(std::string_view f, const Found& found) const;
  // Whether found answered true, or the allowance was spent first.
  bool anyReading(std::string_view f, const Found& found) const { return reading(f, found) != Reading::none; }

  // The allowance: one text's share more, and `work` taken from it (false,
  // taking nothing, where less is left).
  static constexpr uint64_t kWorkPerText = 64, kLookupFree = 40, kLeastWork = uint64_t{1} << 24;
  void earn() const;
  bool spend(uint64_t work) const;
  uint64_t workLeft() const { return left_; }
  uint64_t share() const { return share_; }

  // The texts by their bytes from the front, each text's place in that
  // order, and the places of the texts that begin with `head`.
  const std::vector<uint32_t>& frontOrder() const { return frontOrder_; }
  uint32_t frontRank(uint32_t k) const { return frontRank_[k]; }
  std::pair<uint32_t, uint32_t> frontRun(std::string_view head) const;
  // The same from the end.
  const std::vector<uint32_t>& backOrder() const;
  uint32_t backRank(uint32_t k) const { return backOrder(), backRank_[k]; }
  std::pair<uint32_t, uint32_t> backRun(std::string_view tail) const;

 private:
  struct Grams;
  const Grams& grams() const;

  std::vector<std::string_view> texts_;
  std::vector<uint32_t> frontOrder_, frontRank_;
  mutable std::vector<uint32_t> backOrder_, backRank_;
  mutable std::string reversed_;                     // the texts' bytes reversed, one after another
  mutable std::vector<std::string_view> reversedAt_;  // by text: its bytes reversed
  mutable std::string liat_;                          // a last piece looked up, reversed
  mutable bool backMade_ = false;
  mutable std::unique_ptr<Grams> grams_;
  mutable std::vector<uint32_t> mark_;  // by text: the lookup that marked it last
  mutable uint32_t epoch_ = 0;
  uint64_t share_ = 0;           // one text's share of the allowance
  uint64_t most_ = 0;            // the most the allowance holds
  mutable uint64_t left_ = 0;    // what is left of it
  mutable uint64_t free_ = 0;    // what the lookup under way has left of its own
};

}  // namespace quorl::chart
