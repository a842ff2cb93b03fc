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
// group's rows, made on first draw and kept, with the forms of the rows
// drawn, for the groups drawn lately.
//
// The label column is as wide as BarMetrics::kLabelRoom, or wider, up to
// half the chart, where a label needs it: it is the same for every group,
// so that the bars of all groups stand on one scale, and worked out from
// what every row's label is made of, each part at its shortest telling
// form among the chart's parts of its kind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/LabelSet.h"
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
  uint32_t idOf(const Ref<String>& text);
  const String* text(uint32_t id) const { return texts_[id].get(); }
  std::vector<Row> rows;  // by row
  // What the labels of all rows are made of: the series, architecture and
  // level (0 where left out) of each, and each machine shown, each at
  // least once (the room of the label column is worked out from them).
  struct Head {
    uint32_t series = 0, arch = 0, level = 0;
  };
  std::vector<Head> heads;
  struct Machine {
    uint32_t cpu = 0, gpu = 0;
    bool operator==(const Machine&) const = default;
  };
  std::vector<Machine> machines;

  // -- Read by a draw ------------------------------------------------------------
  // The label column's room for the whole chart W pixels wide: one number
  // for every group, so that a chart drawn in slices starts its plot at one
  // x in each. `decide` gives, from the least room (kLabelRoom, or wider
  // where a label needs it), the least in which every group tells its rows
  // apart (INT64_MAX where one never does); the answer is kept for the
  // rows' texts (across rebuilds of the same texts) and the measure, and
  // held to each width's widest column.
  int64_t columnRoom(int64_t W, const TextMeasure& measure, const std::function<int64_t(int64_t)>& decide);

  // The labels of the group of rows begin to end, their forms made at
  // `room` for rows from to to (kept per room).
  class Group {
   public:
    // Row j's label as drawn (j from begin to end, its form made).
    const std::string& form(int32_t j) const;
    // Whether the forms made tell their rows apart at the room.
    LabelSet::Told told() const { return told_; }

   private:
    friend class BarLabels;
    // The group's items, each its parts' texts, in an order of their own:
    // the same for a group of the same items after a restart.
    std::string items_;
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

  // How many label sets (a group's, the titles') have been made.
  uint64_t setsMade() const { return setsMade_; }

 private:
  uint64_t generation_ = 0;  // counts the restarts
  uint64_t setsMade_ = 0;
  std::vector<std::string> titleTexts_;  // the titles' distinct texts, sorted
  std::vector<Ref<String>> texts_;  // by id, 0 the null text
  std::unordered_map<std::string_view, uint32_t> idOf_;  // views into texts_' Strings
  // The widest label any row needs, and the restart and measure it was
  // worked out for.
  struct NeedKey {
    uint64_t generation = 0;
    int32_t size = 0;
    int64_t perChar = 0;
    bool operator==(const NeedKey&) const = default;
  };
  NeedKey needKey_;
  int64_t need_ = -1;
  // The rooms decided, the most recent last, each for the rows' texts (a
  // digest of them, worked out once a restart) and the measure.
  struct RoomKey {
    uint64_t texts = 0;
    int32_t size = 0;
    int64_t perChar = 0;
    bool operator==(const RoomKey&) const = default;
  };
  std::vector<std::pair<RoomKey, int64_t>> rooms_;
  uint64_t digestGeneration_ = 0, digest_ = 0;
  // The shortest telling forms of each kind's texts, kept from rebuild to
  // rebuild while the kind has the same Strings (of the same lengths) and
  // the measure is the same: most rebuilds (a metric, a baseline, the
  // view) keep every machine and series.
  struct KindForms {
    // What they were made of: the Strings by address, their lengths, and
    // the measure.
    struct Source {
      std::vector<Ref<String>> texts;
      std::vector<uint32_t> lengths;
      int32_t size = 0;
      int64_t perChar = 0;
      bool operator==(const Source&) const = default;
    };
    Source source;
    std::unordered_map<const String*, std::string> shortest;
  };
  KindForms kindForms_[kKinds];
  int64_t widestNeed(const TextMeasure& measure);
  std::vector<std::unique_ptr<Group>> groups_;  // the most recent last
};

}  // namespace quorl::chart
