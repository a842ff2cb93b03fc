// The bar charts' row labels: what each row's label is made of, the room
// of the label column, and each group's labels as drawn (ChartDraw.cpp).
//
// A row's label is its series, architecture, level and machine (the kinds
// of chart::LabelSet, in that order; the machine two kinds, its CPU and its
// GPU after " + ", so that a CPU holding the joint is another item than a
// CPU with that GPU), the level only where rows of its group that read
// alike differ in level, the machine only where they differ in machine
// (CPU or GPU): the rebuild works that out for every row (Row), so a
// draw reads no row out of sight. A group's labels are one LabelSet of the
// group's rows (its machine one form in every row where one fits), made
// when a draw first reaches the group and kept, with the forms made, for
// the groups drawn lately. A draw makes the forms of the rows in sight
// alone, with those of the rows naming the same machines (for their one
// form): a draw costs what is in sight.
//
// The label column is as wide as the widest whole label of all rows, held
// between BarMetrics::kLabelRoom and the widest the chart's width allows
// (mostLabelRoom): one room for every group, so that the bars of all
// groups stand on one scale and every slice of a tall chart starts its
// plot at one x. It costs a measure of each distinct part text, once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/LabelSet.h"
#include "bench/ShownNames.h"
#include "foundation/String.h"

namespace quorl::chart {

class BarLabels {
 public:
  enum Kind : uint32_t { kSeries, kArch, kLevel, kMachine, kGpu, kKinds };  // kMachine: the machine's CPU
  // What the label of a row is made of: the text of each of its parts (an
  // id of text()), 0 where it has none or its label leaves it out.
  struct Row {
    uint32_t groupEnd = 0;  // one past the last row of its group
    uint32_t part[kKinds] = {};
  };

  BarLabels();
  ~BarLabels();

  // -- Made by a rebuild -------------------------------------------------------
  // Drops the rows and the texts. Each group's labels and the titles stay,
  // to serve a group of the same items after the restart (the forms made
  // once for them).
  void restart();
  // The id of a text, the same for the same bytes (as drawn); 0 for none.
  uint32_t idOf(const ShownName& text);
  std::string_view text(uint32_t id) const { return texts_[id].text(); }
  std::vector<Row> rows;  // by row

  // -- Read by a draw ------------------------------------------------------------
  // The label column's room for the whole chart W pixels wide: the widest
  // whole label of all rows (widestLabel), held between kLabelRoom and
  // mostLabelRoom(W).
  int64_t columnRoom(int64_t W, const TextMeasure& measure);
  // The width of the widest whole label of all rows, worked out once a
  // restart and measure: each distinct part text and joint measured once, a
  // label the sum of its pieces; the labels whose sums come within a pixel
  // a piece of the widest are measured whole (a measure need not add up).
  int64_t widestLabel(const TextMeasure& measure);

  // The labels of the group of rows begin to end, their forms made at
  // `room` for rows from to to (kept for the last room asked).
  class Group {
   public:
    // Row j's label as drawn (j from begin to end, its form made).
    const DrawnForm& form(int32_t j) const;
    // Whether the forms made tell their rows apart at the room, those drawn
    // before at it among them; `alike` wherever two rows of other parts
    // have one whole label, a fact of all rows known without a form.
    LabelSet::Told told() const { return told_; }

   private:
    friend class BarLabels;
    // The group's items, each its parts' texts, in an order of their own:
    // the same for a group of the same items after a restart. Spelled
    // from the set when first asked.
    std::string items_;
    const std::string& items();
    struct Key {
      uint64_t generation = 0;
      int32_t begin = 0, end = 0;
      bool operator==(const Key&) const = default;
    };
    Key key_;
    LabelSet set_;
    std::vector<uint32_t> itemOf_;  // by row from begin
    LabelSet::Told told_ = LabelSet::Told::apart;
    int64_t room_ = -1;

    Group();
  };
  // The groups' labels are kept, the most recent last, while they are at
  // most this many and hold at most kKeptRows rows between them, the groups
  // of the draw asking always: as many as a tall view shows, and some.
  static constexpr size_t kKeptGroups = 64;
  static constexpr size_t kKeptRows = size_t{1} << 16;
  const Group& group(int32_t begin, int32_t end, int32_t from, int32_t to, int64_t room, const TextMeasure& measure);

  // The joints before each kind: a blank before the level, two before the
  // architecture and the machine, " + " before its GPU.
  static const std::vector<std::string>& joints();

  // -- The groups' titles ----------------------------------------------------------
  // Each group's benchmark, one item of a label set of them all, so that
  // no title cut to its panel reads as another's; added by the first draw
  // after a restart, by each group's first row (titleItems).
  LabelSet titles{{""}};
  std::unordered_map<int32_t, uint32_t> titleOf;
  // The title items of the texts given (every group's, in order): the set
  // of titles is made anew only when the texts are not those of the set.
  std::vector<uint32_t> titleItems(std::span<const std::string_view> texts);

  // How many label sets (a group's, the titles') have been made, and how
  // many groups' labels are kept.
  uint64_t setsMade() const { return setsMade_; }
  uint64_t formsMade() const { return formsMade_; }  // the groups' labels' forms
  size_t groupsKept() const { return groups_.size(); }

 private:
  uint64_t generation_ = 0;  // counts the restarts
  uint64_t setsMade_ = 0;
  uint64_t formsMade_ = 0;
  std::vector<std::string> titleTexts_;  // the titles' distinct texts, sorted
  std::vector<ShownName> texts_;  // by id, 0 the null text
  std::unordered_map<std::string_view, uint32_t> idOf_;  // views into texts_' Strings
  // The widest whole label, and the restart and measure it was worked out for.
  struct WidestKey {
    uint64_t generation = 0;
    int32_t size = 0;
    int64_t perChar = 0;
    bool operator==(const WidestKey&) const = default;
  };
  WidestKey widestKey_;
  int64_t widest_ = -1;
  std::vector<std::unique_ptr<Group>> groups_;  // the most recent last
  template <typename PartsOf>
  static std::string spelled(size_t count, const PartsOf& partsOf);
  size_t keptRows_ = 0;  // the rows of groups_
};

}  // namespace quorl::chart
