// The chart view: the one view of the results subsystem. It turns the runs
// that pass the filter into ChartRows, one per run, grouped by benchmark and
// ascending by value inside each group, and draws them in one of three modes
// from those same rows: bar charts (0), summary panels (1), heat map (2).
//
// Where the code lives:
//   ChartView.cpp       rows and series: naming, colours, rebuild, row queries
//   ChartDraw.cpp       heights and the bar charts of mode 0
//   SummaryPanels.cpp   the summary panels of mode 1 and the axis step
//   HeatMapDraw.cpp     the heat-map picture of mode 2 (HeatMapDraw.h)
//
// All drawing is in the view's own pixels, origin top left, and every
// coordinate reaches the surface as a signed 16-bit value; the drawing code
// keeps anything past that range from wrapping onto the visible area
// (ChartCanvas.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ShownNames.h"
#include "ux/core/UXView.h"

namespace quorl {

namespace chart {
class BarLabels;
struct ChartBand;
struct SummaryNames;
}

class Array;
class ChartRow;
class DataSet;
class Filter;
class HeatMap;
class Run;
class String;
class UXGraphics;

class ChartView : public UXView {
 public:
  ChartView();
  ~ChartView() override;

  Ref<DataSet> dataSet;   // set by the application
  Ref<Filter> filter;     // set by the application
  int32_t metric = 0;     // 0 time in microseconds, 1 speed-up over the slowest run
  bool firstRun = false;  // rows take first-run times instead of best times
  // The ChartRows the last rebuild drew: one per matching run with a time
  // for the metric shown (Run::value). The same Array for life.
  Ref<Array> rows;
  // Every matching run's row, as the runs table lists them and the heat map
  // reads them: the rows, and after each group's rows the runs of the group
  // without a time (ChartRow::timed false), which no chart draws or counts.
  // The rows themselves when every run has a time.
  Ref<Array> listed;
  int32_t maxGroupRows = 0;
  int32_t mode = 0;       // 0 bar charts, 1 summary panels, 2 heat map
  Ref<HeatMap> heatMap;   // rebuilt with every rebuild of the rows
  Ref<String> baseline;   // the heat map's baseline series, or null

  // A chart larger than a frame can hold lies in its scroll view's document
  // in slices: originX and originY are the chart pixels at this view's top
  // left corner (the scroll view's document origin), and shownX, shownY,
  // shownW and shownH the chart pixels in sight. Drawing covers only what
  // meets them, so a draw costs the same at any scroll position. A negative
  // shownW or shownH: all that the frame can hold.
  int32_t originX = 0, originY = 0;
  int32_t shownX = 0, shownY = 0, shownW = -1, shownH = -1;

  // -- Naming and colouring a run (ChartView.cpp) ----------------------------
  static Ref<String> seriesName(Ptr<const Run> run);
  // "x86-64", "wasm", the arch itself (shared), or null without one.
  static Ref<String> archName(Ptr<const Run> run);
  // Architecture and optimisation, "x86-64 O3".
  static Ref<String> subFor(Ptr<const Run> run);
  // The series name, with two blanks and the architecture when there is one.
  static Ref<String> labelFor(Ptr<const Run> run);
  // A row's label and machine as the views show them, part by part
  // (chart::ShownName::joined): its series and architecture; its machine's
  // CPU and GPU (ShownName::machine). A row whose label or machine text is
  // not made of those parts (put together by hand) shows it whole.
  static chart::ShownName shownLabel(const ChartRow& row);
  static chart::ShownName shownMachine(const ChartRow& row);
  // Where the CPU ends in the row's machine text (Machine::cpuEndIn).
  static uint32_t machineCpuEnd(const ChartRow& row);
  static void colorOf(Ptr<const Run> run, uint32_t& r, uint32_t& g, uint32_t& b);
  static Ref<String> paramLine(Ptr<const Run> run);

  // -- Rows ---------------------------------------------------------------------
  void rebuild();
  struct Match;  // what a rebuild works out for each matching run (ChartView.cpp)
  // One past the last row of the group that starts at row i.
  int32_t groupEnd(int32_t i) const;
  // Distinct benchmarks in row order, without the outlier benchmark.
  Ref<Array> benchNames() const;
  // Distinct row labels in row order.
  Ref<Array> seriesNames() const;
  // The longest benchmark name in bytes, at most 16.
  int32_t labelChars() const;
  Ref<ChartRow> findRow(Ptr<const String> label, Ptr<const String> bench) const;
  // A name of the rows (a benchmark, series, label, level or machine) as
  // the views show it (bench/ShownNames.h), made once per name String
  // while the data set stays; none stays none.
  chart::ShownName shownName(const chart::RawName& name) const;

  // -- Sizes and drawing (ChartDraw.cpp) ------------------------------------------
  int32_t height() const;
  int32_t rowsHeight() const;
  // The narrowest the mode's content can be: a heat map's columns and a
  // summary panel do not shrink below it, so a narrower view scrolls
  // sideways. A wider view is filled as it is.
  int32_t minimumWidth() const;
  void drawRect(UXGraphics& graphics, UXRect rect) override;
  // The first group whose advance reaches below y: its first row and its
  // panel's top (the first group where the rows are not the rebuild's own).
  std::pair<int32_t, int64_t> groupReaching(int64_t y) const;

  // -- Summary panels and the axis step (SummaryPanels.cpp) -----------------------
  int32_t summaryCols() const;
  int32_t summaryHeight() const;
  void drawSummary(UXGraphics& graphics) const;
  // A 1, 2 or 5 times a power of ten giving about five ticks up to max.
  static double niceStep(double max);

  Ref<String> description() const override;
  const char* classNameC() const override { return "ChartView"; }

  // The bar charts' row labels: what each row's label is made of, worked
  // out by the rebuild that made the rows, and the labels of the groups
  // drawn lately (BarLabels.h).
  chart::BarLabels& barLabels() const { return *barLabels_; }

  // How many lists of names in their short forms the view has made: the
  // heat map's headings, the summary panels' names and titles, the bar
  // groups' labels and titles. A metric or baseline change, a rebuild that
  // keeps the names and a redraw make none.
  uint64_t namesMade() const;

 private:
  void drawBars(UXGraphics& graphics) const;
  int32_t summaryMinimumWidth() const;  // SummaryPanels.cpp
  // The chart pixels in sight and the origin of the slice (ChartDraw.cpp).
  chart::ChartBand band() const;

  // The summary panels' names and titles in their forms, kept while the
  // lists drawn stay the same (SummaryPanels.cpp).
  struct SummaryNamesDrop {
    void operator()(chart::SummaryNames* names) const;
  };
  mutable std::unique_ptr<chart::SummaryNames, SummaryNamesDrop> summaryNames_;
  mutable uint64_t namesMade_ = 0;
  chart::SummaryNames& summaryNames() const;

  struct RunCache;
  std::unique_ptr<RunCache> cache_;  // what rebuilds keep from one to the next

  uint64_t rebuilds_ = 0;  // counts the rebuilds: each makes new rows
  std::unique_ptr<chart::BarLabels> barLabels_;
  // During rebuild (ChartView.cpp): each group's first row (start) and
  // first listed match (listedStart), and the matches in listed order.
  void settleRowLabels(const std::vector<uint32_t>& start, const std::vector<uint32_t>& listedStart,
                       const std::vector<Match>& listed);
  // The largest value shown, for the rows of the rebuild that found it (the
  // rebuild does, as it makes them): a draw at a scroll position reads no
  // row out of sight (ChartDraw.cpp).
  struct Largest {
    uint64_t rebuild = 0;
    uint32_t rows = 0;
    double value = 0;
  };
  mutable Largest largest_;
  double largestShown() const;
  // Each group's first row and its panel's top, as the rebuild laid them
  // out, and after the last group the rows' count and where a next panel
  // would start: a draw finds the groups in sight by halving, so that it
  // costs what is in sight at any scroll position (ChartDraw.cpp).
  struct GroupTop {
    int32_t first;
    int64_t top;
  };
  std::vector<GroupTop> groupTops_;
  void layOutGroups(const std::vector<uint32_t>& start);  // ChartDraw.cpp, during rebuild
};

}  // namespace quorl
