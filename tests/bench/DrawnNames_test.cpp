// Every name the bar charts and summary panels draw tells its item apart,
// judged on what is drawn (within a bar group, among group titles, among
// summary titles and benchmark names), for the corpora of NamesCorpus.h at
// widths from narrow to wide, headless and with the platform's text measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ChartTestSupport.h"
#include "NamesCorpus.h"
#include "RecordingGraphics.h"
#include "Rounds.h"
#include "bench/BarLabels.h"
#include "bench/ChartCanvas.h"
#include "bench/DrawnForm.h"
#include "bench/ChartMetrics.h"
#include "bench/LabelSet.h"
#include "bench/NameParts.h"
#include "foundation/Files.h"
#include "ux/core/UXApplication.h"

using namespace quorl;
using namespace quorl::charttest;
using namestest::DrawnItem;

namespace {

using BM = chart::BarMetrics;
using SM = chart::SummaryMetrics;
const chart::TextMeasure kRowMeasure{BM::kRowTextSize, BM::kTextCharW};

// A name's kind is its type: a String is no shown name but through the
// one escape, a shown name is no drawn form but through a maker, and a
// surface draws drawn forms and its own literals alone.
template <class T>
concept Drawable = requires(chart::ChartCanvas& canvas, T t) { canvas.text(t, 0, 0, 0u, 0u, 0u, 0); };
static_assert(!std::is_convertible_v<Ref<String>, chart::RawName>);
static_assert(!std::is_constructible_v<chart::ShownName, Ref<String>> &&
              !std::is_constructible_v<chart::ShownName, chart::RawName>);
static_assert(!std::is_constructible_v<chart::DrawnForm, std::string> &&
              !std::is_constructible_v<chart::DrawnForm, chart::ShownName>);
static_assert(Drawable<const chart::DrawnForm&> && Drawable<const char (&)[3]>);
static_assert(!Drawable<const char*> && !Drawable<std::string> && !Drawable<std::string_view> &&
              !Drawable<chart::ShownName> && !Drawable<Ref<String>>);

// A name of the rows as a user expects it drawn whole.
std::string textOf(const Ref<String>& s) { return s ? namestest::shownName(s->view()) : std::string(); }
std::string labelOf(const Ref<String>& s) { return s ? namestest::shownName(s->view(), s->view().rfind("  "), "  ") : ""; }

// A row's whole label: series with architecture, then the level and the
// machine where rows of its group with that label differ in them.
struct RowLabel {
  std::string label, series, level, machine;
  std::string head() const { return level.empty() ? label : label + " " + level; }
  std::string whole() const { return machine.empty() ? head() : head() + "  " + machine; }
  // Whether `drawn` keeps, before its machine, the series (where the group
  // has several) and the level whole.
  bool headKept(const std::string& drawn, bool seriesTells) const {
    const size_t joint = drawn.rfind("  ");
    if (joint == std::string::npos) return false;
    const std::string head = drawn.substr(0, joint);
    return (!seriesTells || head.starts_with(series)) && (level.empty() || head.ends_with(" " + level));
  }
};

// What a bar chart drew, by group; the groups noted as reading alike.
struct DrawnBars {
  std::vector<std::vector<DrawnItem>> groups;
  std::vector<std::vector<RowLabel>> parts;  // as groups
  std::vector<DrawnItem> titles;             // each group's benchmark
  std::map<size_t, std::string> noted;       // by group, its note
  int plotLeft = 1 << 30;
  std::set<int> plotLefts;  // each slice's
};

// A row's machine by its parts (its CPU and GPU, each shown alone), and
// as a user expects it drawn.
std::string machineParts(const ChartRow& row) {
  const Machine& m = *row.contribution->machine;
  return textOf(m.cpu) + '\0' + textOf(m.gpu);
}

std::vector<RowLabel> wholeLabels(const ChartView& view, int32_t begin, int32_t end) {
  std::map<std::string, std::set<std::string>> levels, machines;
  for (int32_t j = begin; j < end; ++j) {
    const ChartRow& row = rowAt(view, uint32_t(j));
    levels[labelOf(row.label)].insert(textOf(row.opt));
    machines[labelOf(row.label)].insert(machineParts(row));
  }
  std::vector<RowLabel> out;
  for (int32_t j = begin; j < end; ++j) {
    const ChartRow& row = rowAt(view, uint32_t(j));
    RowLabel label{labelOf(row.label), textOf(row.series), {}, {}};
    if (levels[label.label].size() > 1) label.level = textOf(row.opt);
    if (machines[label.label].size() > 1) label.machine = namestest::shownMachine(*row.contribution->machine);
    out.push_back(label);
  }
  return out;
}

// Where a label's head is cut, its machine is drawn at most about half as
// wide again as its narrowest telling form (and the widest character of
// the series, which the head could not take in part), or no wider than the
// head.
void expectHeadKeptFirst(const std::vector<DrawnItem>& drawn, const std::vector<RowLabel>& parts,
                        const std::string& where) {
  std::vector<std::string> machines;
  std::set<std::string> series;
  for (const RowLabel& p : parts) {
    series.insert(p.series);
    if (!p.machine.empty()) machines.push_back(p.machine);
  }
  std::sort(machines.begin(), machines.end());
  machines.erase(std::unique(machines.begin(), machines.end()), machines.end());
  const std::vector<std::string_view> views(machines.begin(), machines.end());
  const chart::NameParts names(views, true);
  const chart::TextMeasure m{BM::kRowTextSize, BM::kTextCharW};
  for (size_t i = 0; i < drawn.size(); ++i) {
    const RowLabel& p = parts[i];
    const std::string& d = drawn[i].drawn;
    const size_t joint = d.rfind("  ");
    if (p.machine.empty() || joint == std::string::npos || p.headKept(d, series.size() > 1)) continue;
    const std::string piece = d.substr(joint + 2);
    if (!chart::readsAs(piece, p.machine)) continue;  // no machine drawn
    const auto k = uint32_t(std::lower_bound(machines.begin(), machines.end(), p.machine) - machines.begin());
    const std::string narrowest = names.shortest(k, m, chart::LabelSet::kFewestKept).text;
    const int64_t w = m.widthOf(piece), least = m.widthOf(narrowest);
    const std::vector<uint32_t> chars = chart::charStarts(p.series);
    int64_t widestChar = 0;
    for (size_t c = 0; c + 1 < chars.size(); ++c)
      widestChar = std::max(widestChar, m.widthOf(p.series.substr(chars[c], chars[c + 1] - chars[c])));
    const bool kept =
        w <= least + std::max(m.widthOf("WWW"), least / 2) + widestChar || w <= m.widthOf(d.substr(0, joint));
    EXPECT_TRUE(kept) << where << ": \"" << d << "\" cuts the head of \"" << drawn[i].whole
                      << "\" while its machine could be \"" << narrowest << "\"";
  }
}

// Draws the chart in slices a 16-bit frame holds, as its scroll view does,
// giving each drawn line with its slice's origin.
template <typename EachLine>
void drawInSlices(ChartView& view, int W, int64_t height, EachLine each) {
  constexpr int64_t kSlice = 30000;
  for (int64_t origin = 0; origin < height; origin += kSlice) {
    view.originY = int32_t(origin);
    view.shownY = int32_t(origin);
    view.shownW = W;
    view.shownH = int32_t(std::min(kSlice, height - origin));
    RecordingGraphics g;
    view.drawRect(g, UXRect(0, 0, int16_t(W), int16_t(std::min<int64_t>(height, 32767))));
    for (const std::string& line : g.lines) each(line, origin);
  }
  view.originY = view.shownY = 0;
  view.shownW = view.shownH = -1;
}

// Reads the row labels back by where they stand.
DrawnBars drawnBars(ChartView& view, int W) {
  DrawnBars out;
  const int64_t height = view.height();
  std::map<int64_t, std::pair<size_t, int32_t>> rowAtY;  // a label's y: its group and row in it
  std::map<int64_t, size_t> groupAtY;                    // a note's y: its group
  std::map<int64_t, std::string> benchAtY;               // a title's y: its benchmark
  std::vector<std::vector<RowLabel>> wholes;  // by group and row
  int64_t y = BM::kFirstPanel;
  for (int32_t i = 0; i < int32_t(view.rows->count());) {
    const int32_t e = view.groupEnd(i);
    groupAtY[y + BM::kNoteDY] = wholes.size();
    benchAtY[y + BM::kBenchDY] = textOf(rowAt(view, uint32_t(i)).bench);
    for (int32_t j = i; j < e; ++j) rowAtY[y + BM::kFirstRowDY + BM::kRowPitch * (j - i) + BM::kLabelDY] = {wholes.size(), j - i};
    wholes.push_back(wholeLabels(view, i, e));
    y += BM::groupAdvance(e - i);
    i = e;
  }
  out.groups.resize(wholes.size());
  out.parts.resize(wholes.size());
  std::set<int64_t> seen;
  int64_t slice = -1;
  // Every row drawn once before the labels are read: a group's note
  // speaks for the rows drawn at the width, as its title shows once a
  // reader has scrolled past them.
  drawInSlices(view, W, height, [](const std::string&, int64_t) {});
  drawInSlices(view, W, height, [&](const std::string& line, int64_t origin) {
    if (origin != slice && slice >= 0 && out.plotLeft < (1 << 30)) out.plotLefts.insert(out.plotLeft);
    if (origin != slice) slice = origin, out.plotLeft = 1 << 30;
    if (int x, ry, w, h; std::sscanf(line.c_str(), "fillRectRGB %d,%d,%d,%d", &x, &ry, &w, &h) == 4 && h == BM::kBarH)
      out.plotLeft = std::min(out.plotLeft, x);
    const auto t = drawnText(line);
    if (!t) return;
    const int64_t at = t->y + origin;
    if (t->colour == "150 70 20 255" && groupAtY.count(at)) out.noted[groupAtY[at]] = t->text;
    if (t->colour == "24 24 28 255" && t->size == BM::kBenchSize && benchAtY.count(at) && seen.insert(at).second)
      out.titles.push_back({benchAtY[at], t->text});
    if (t->colour != "80 80 88 255" || !seen.insert(at).second) return;
    const auto it = rowAtY.find(at);
    EXPECT_NE(it, rowAtY.end()) << line;
    if (it == rowAtY.end()) return;
    const auto [group, row] = it->second;
    out.groups[group].push_back({wholes[group][size_t(row)].whole(), t->text});
    out.parts[group].push_back(wholes[group][size_t(row)]);
    EXPECT_LE(t->x + int64_t(gDriver->textWidth(t->text.c_str(), t->size)), out.plotLeft - BM::kTextGap) << line;
  });
  if (out.plotLeft < (1 << 30)) out.plotLefts.insert(out.plotLeft);
  return out;
}

// Where the drawn labels of a group part a machine in several ways, no one
// of those fits every row that cuts it and tells each apart: a row drawn
// whole keeps its label, the others share one form of their machine.
void expectOneFormAMachine(const std::vector<DrawnItem>& drawn, const std::vector<RowLabel>& parts, int64_t room,
                           const std::string& where) {
  std::map<std::string, std::map<size_t, std::string>> cut;  // by machine: its cut rows, their heads
  std::map<std::string, std::set<std::string>> forms;         // by machine: its forms drawn
  for (size_t i = 0; i < drawn.size(); ++i)
    if (const size_t joint = drawn[i].drawn.rfind("  "); drawn[i].drawn != drawn[i].whole && joint != std::string::npos &&
        !parts[i].machine.empty() && chart::readsAs(drawn[i].drawn.substr(joint + 2), parts[i].machine)) {
      cut[parts[i].machine][i] = drawn[i].drawn.substr(0, joint + 2);
      forms[parts[i].machine].insert(drawn[i].drawn.substr(joint + 2));
    }
  for (const auto& [machine, rows] : cut)
    for (const std::string& form : forms[machine]) {
      // Each of those rows with this form fits and reads as its own whole alone.
      bool fits = forms[machine].size() > 1;
      for (const auto& [i, head] : rows) {
        fits = fits && int64_t(gDriver->textWidth((head + form).c_str(), BM::kRowTextSize)) <= room;
        for (size_t j = 0; j < drawn.size() && fits; ++j)
          fits = chart::readsAs(head + form, drawn[j].whole) == (drawn[j].whole == drawn[i].whole);
      }
      EXPECT_FALSE(fits) << where << ": \"" << machine << "\" drawn " << forms[machine].size() << " ways where \""
                         << form << "\" fits every row";
    }
}

// Each group's labels tell its rows apart, or the group says they read
// alike, and says "widen the window" only where a window wide enough for
// the group's whole labels tells them apart; the plot starts right of the
// widest whole label of all rows, as far as the width lets it. The runs
// table shows each row's names part by part.
DrawnBars expectBarsToldApart(ChartView& view, int W, const std::string& where, bool wider = true) {
  for (uint32_t i = 0; i < view.listed->count(); ++i) {
    const ChartRow& row = *cast<ChartRow>(view.listed->get(i));
    EXPECT_EQ(ChartView::shownLabel(row).text(), labelOf(row.label)) << where << ", the table";
    EXPECT_EQ(ChartView::shownMachine(row).text(), namestest::shownMachine(*row.contribution->machine)) << where;
  }
  DrawnBars drawn = drawnBars(view, W);
  EXPECT_LE(drawn.plotLefts.size(), 1u) << where << ": the plot starts at another x in another slice";
  namestest::expectToldApart(drawn.titles, where + ", titles");
  if (drawn.noted.empty()) namestest::expectWholeWhereItFits(drawn.titles, BM::kBenchSize, where + ", titles");
  int64_t widest = 0, widestOfNoted = 0;
  for (size_t g = 0; g < drawn.groups.size(); ++g)
    for (const DrawnItem& item : drawn.groups[g]) {
      const int64_t w = gDriver->textWidth(item.whole.c_str(), BM::kRowTextSize);
      widest = std::max(widest, w);
      if (drawn.noted.count(g)) widestOfNoted = std::max(widestOfNoted, w);
    }
  const int64_t room = drawn.plotLeft - BM::kTextGap - BM::kLabelX, most = std::max(BM::kLabelRoom, BM::mostLabelRoom(W));
  if (!drawn.groups.empty()) {
    EXPECT_GE(room, std::min(std::max(widest, BM::kLabelRoom), most)) << where;
    // Sums within a pixel a piece (parts and joints) of the widest stand for it.
    EXPECT_LE(room, std::min(std::max(widest + 2 * chart::BarLabels::kKinds - 1, BM::kLabelRoom), most)) << where;
  }
  for (size_t g = 0; g < drawn.groups.size(); ++g) {
    const std::string at = where + ", group " + std::to_string(g);
    if (!drawn.noted.count(g)) {
      namestest::expectToldApart(drawn.groups[g], at);
      namestest::expectWholeWhereItFits(drawn.groups[g], BM::kRowTextSize, at);
      expectHeadKeptFirst(drawn.groups[g], drawn.parts[g], at);
      expectOneFormAMachine(drawn.groups[g], drawn.parts[g], room, at);
    }
  }
  // The notes' advice, tried at a window wide enough for every whole label noted.
  if (!drawn.noted.empty() && wider) {
    const int wide = int(std::min<int64_t>(2 * (widestOfNoted + BM::kLabelX + BM::kTextGap) + 2, 32767));
    const UXRect before = view.frame();
    const auto resize = [&](int32_t w) {
      gDriver->structSetFrame(view.tree.lock()->driverTree, int16_t(view.node), 0, 0, w, before.h());
    };
    resize(wide);
    const DrawnBars widened = expectBarsToldApart(view, wide, where + " widened", false);
    resize(before.w());
    for (const auto& [g, note] : drawn.noted) {
      const bool widen = chart::readsAs(note, "rows read alike; widen the window");
      if (widen != chart::readsAs(note, "rows read alike"))  // a note cut short says neither
        EXPECT_EQ(widened.noted.count(g), widen ? 0u : 1u) << where << ", group " << g << ": " << note;
    }
  }
  return drawn;
}

// What the summary drew: panel titles and the first panel's benchmark names.
struct DrawnSummary {
  std::vector<DrawnItem> titles, names;
  bool noted = false;
};

DrawnSummary drawnSummary(ChartView& view, int W) {
  DrawnSummary out;
  view.mode = 1;
  const Ref<Array> series = view.seriesNames(), benches = view.benchNames();
  const int64_t height = view.height();
  std::set<std::pair<int, int64_t>> seen;
  std::vector<std::string> firstNames;
  drawInSlices(view, W, height, [&](const std::string& line, int64_t origin) {
    const auto t = drawnText(line);
    if (!t || !seen.insert({t->x, t->y + origin}).second) return;
    if (t->colour == "150 70 20 255") out.noted = true;
    if (t->size == SM::kTitleSize && t->colour == "24 24 28 255") {
      const size_t k = out.titles.size();
      EXPECT_LT(k, series->count()) << line;
      if (k < series->count()) out.titles.push_back({labelOf(staticCast<String>(series->get(uint32_t(k)))), t->text});
    }
    // The first panel's names stand between its title and the next.
    if (t->size == SM::kNameSize && out.titles.size() == 1) firstNames.push_back(t->text);
  });
  for (size_t j = 0; j < firstNames.size(); ++j)
    out.names.push_back({textOf(staticCast<String>(benches->get(uint32_t(j)))), firstNames[j]});
  EXPECT_EQ(out.names.size(), benches->count());
  view.mode = 0;
  return out;
}

// The summary's titles tell its panels apart and its names the benchmarks,
// or it says they read alike.
DrawnSummary expectSummaryToldApart(ChartView& view, int W, const std::string& where) {
  DrawnSummary drawn = drawnSummary(view, W);
  if (!drawn.noted) {
    namestest::expectToldApart(drawn.titles, where + ", titles");
    namestest::expectToldApart(drawn.names, where + ", names");
    namestest::expectWholeWhereItFits(drawn.titles, SM::kTitleSize, where + ", titles");
    namestest::expectWholeWhereItFits(drawn.names, SM::kNameSize, where + ", names");
  }
  return drawn;
}

class DrawnNames : public ChartFixture {
 protected:
  void SetUp() override { ChartFixture::SetUp(); headless_ = gDriver; }
  void TearDown() override { gDriver = headless_; ChartFixture::TearDown(); }
  std::vector<Ref<UXViewDriver>> drivers() { return {headless_, uxMakePlatformDriver()}; }

  Ref<UXViewDriver> headless_;
};

// The 686-run corpus: at a window's width and wider, labels read apart with
// no note and keep the series' beginning and the level.
TEST_F(DrawnNames, NamedCorpusBarLabelsReadApart) {
  for (const Ref<UXViewDriver>& driver : drivers()) {
    gDriver = driver;
    auto view = chart(namestest::corpusOf(namestest::namedCorpus()), 800, 600);
    view->rebuild();
    ASSERT_EQ(view->rows->count(), 686u);
    for (const int W : {480, 800, 1280, 1920}) {
      const std::string where = std::string(driver == headless_ ? "" : "platform ") + "width " + std::to_string(W);
      resize(view, W, 600);
      const DrawnBars drawn = expectBarsToldApart(*view, W, where);
      EXPECT_TRUE(drawn.noted.empty()) << where;
      size_t labels = 0;
      for (const std::vector<DrawnItem>& group : drawn.groups)
        for (const DrawnItem& item : group) {
          ++labels;
          const std::string series = item.whole.substr(0, item.whole.find("  "));
          EXPECT_TRUE(item.drawn.starts_with(series.substr(0, std::min<size_t>(series.size(), 5)))) << item.drawn;
          bool level = false;
          for (const char* l : {" O2", " O3", "\xE2\x80\xA6O2", "\xE2\x80\xA6O3"}) level |= item.drawn.find(l) != std::string::npos;
          EXPECT_TRUE(level) << where << ": " << item.drawn;
        }
      EXPECT_EQ(labels, 686u) << where;
      EXPECT_EQ(drawn.titles.size(), 7u) << where;
      const DrawnSummary summary = expectSummaryToldApart(*view, W, where);
      EXPECT_FALSE(summary.noted) << where;
      EXPECT_EQ(summary.titles.size(), 7u) << where;
    }
  }
}

// A chart drawn in slices whose last group alone holds the widest label
// and two items of other parts that read "foo O2": one plot edge in all,
// right of that label; that group says its rows read alike.
TEST_F(DrawnNames, ASlicedChartHasOneLabelColumn) {
  auto c = contribution("c", {});
  for (int k = 0; k < 800; ++k)
    c->runs->add(makeRun({.bench = std::to_string(k / 20).c_str(), .target = std::to_string(k % 20).c_str(), .best = 5}));
  for (const char* opt : {"O2", "O3"}) c->runs->add(makeRun({.bench = "39", .target = "foo", .opt = opt, .best = 5}));
  c->runs->add(makeRun({.bench = "39", .target = "foo O2", .best = 5}));
  c->runs->add(makeRun({.bench = "39", .target = "the_longest_series_name_of_all", .best = 5}));
  auto view = chart(dataSetOf({c}), 800, 600);
  view->rebuild();
  ASSERT_GT(view->height(), 32767);
  const DrawnBars drawn = expectBarsToldApart(*view, 800, "sliced");
  EXPECT_EQ(drawn.noted, (std::map<size_t, std::string>{{39, "rows read alike"}}));
  EXPECT_EQ(drawn.plotLeft, BM::plotLeft(gDriver->textWidth("the_longest_series_name_of_all", BM::kRowTextSize)));
  // A hundred labels as wide as the widest: the column holds them all.
  const Ref<DataSet> machines = dataSetOf({});
  for (int k = 100; k < 200; ++k)
    machines->replace(machines->contributions().adding(
        contribution(("A machine whose name is long #" + std::to_string(k)).c_str(), {{.bench = "b", .best = 5}})));
  auto alike = chart(machines, 800, 600);
  alike->rebuild();
  EXPECT_TRUE(expectBarsToldApart(*alike, 800, "alike").noted.empty());
  // Then one two characters wider, drawn last: the hundred it leaves behind
  // no longer stand for the widest, which is measured whole.
  machines->replace(machines->contributions().adding(contribution("A machine whose name is long #10000", {{.bench = "b", .best = 9}})));
  alike = chart(machines, 800, 600);
  alike->rebuild();
  const DrawnBars wider = expectBarsToldApart(*alike, 800, "wider");
  EXPECT_EQ(wider.plotLeft, BM::plotLeft(gDriver->textWidth(wider.groups.at(0).back().whole.c_str(), BM::kRowTextSize)));
  // The widest label is of four parts, each shorter than a series of one.
  const std::string one = "Machine of a long name, number one", series(40, 's');
  auto parts = chart(dataSetOf({contribution(one.c_str(), {{.bench = "b", .target = "b", .opt = "O2", .arch = "x", .best = 5},
                                                           {.bench = "b", .target = series.c_str(), .best = 5}}),
                                contribution("Machine of a long name, number two", {{.bench = "b", .target = "b", .arch = "x", .best = 5}})}));
  parts->rebuild();
  EXPECT_EQ(expectBarsToldApart(*parts, 800, "parts").plotLeft, BM::plotLeft(gDriver->textWidth(("b  x O2  " + one).c_str(), 11)));
  // The widest label the first row's.
  const std::string wide(30, 'w');
  auto first = chart(dataSetOf({contribution("c", {{.bench = "a", .target = wide.c_str(), .best = 5}, {.bench = "b", .best = 5}})}));
  first->rebuild();
  EXPECT_EQ(expectBarsToldApart(*first, 800, "first").plotLeft, BM::plotLeft(gDriver->textWidth(wide.c_str(), 11)));
  // Rows given without a series: a label begins at its first part, no
  // joint before it; one of no parts is no width.
  for (const bool any : {true, false}) {
    chart::BarLabels bare;
    chart::BarLabels::Row row;
    for (const auto& [kind, text] : {std::pair{chart::BarLabels::kArch, "x86-64"}, {chart::BarLabels::kMachine, "A machine"}})
      if (any) row.part[kind] = bare.idOf(chart::ShownName::of(chart::RawName(S(text))));
    bare.rows.push_back(row);
    EXPECT_EQ(bare.widestLabel(kRowMeasure), any ? kRowMeasure.widthOf("x86-64  A machine") : 0);
  }
}

// A draw makes the labels of the groups it reaches alone (the label column
// needs none), keeps those of the groups drawn lately and lets the others go.
TEST_F(DrawnNames, ADrawMakesLabelsForTheGroupsInSightAlone) {
  auto c = contribution("c", {});
  for (int k = 0; k < 2000; ++k)
    c->runs->add(makeRun({.bench = std::to_string(k / 10).c_str(), .target = std::to_string(k % 10).c_str(), .best = 5}));
  // A fresh view's first draw of its top 800 by 600 pixels.
  const auto drawnTop = [](const Ref<ChartView>& view) {
    view->rebuild();
    view->shownW = 800;
    view->shownH = 600;
    RecordingGraphics g;
    view->drawRect(g, UXRect(0, 0, 800, 600));
    return g.text();
  };
  auto view = chart(dataSetOf({c}), 800, 600);
  drawnTop(view);
  EXPECT_EQ(view->barLabels().setsMade(), 2u);  // two panels of ten rows meet the window's 600 pixels
  drawInSlices(*view, 800, view->height(), [](const std::string&, int64_t) {});
  EXPECT_EQ(view->barLabels().setsMade(), 200u);
  EXPECT_EQ(view->barLabels().formsMade(), 2000u);  // each row once
  EXPECT_LE(view->barLabels().groupsKept(), chart::BarLabels::kKeptGroups);
  // One group of a thousand rows, its last two of other parts reading "zz
  // O2": the title, in sight, says so, and the draw forms the rows in sight
  // (eleven and the slack) alone.
  auto tall = contribution("c", {});
  for (int k = 0; k < 1000; ++k) tall->runs->add(makeRun({.bench = "b", .target = ("a" + std::to_string(1000 + k)).c_str(), .best = 5}));
  for (const char* opt : {"O2", "O3"}) tall->runs->add(makeRun({.bench = "b", .target = "zz", .opt = opt, .best = 5}));
  tall->runs->add(makeRun({.bench = "b", .target = "zz O2", .best = 5}));
  auto one = chart(dataSetOf({tall}), 800, 600);
  EXPECT_NE(drawnTop(one).find("\"rows read alike\" "), std::string::npos);
  EXPECT_LE(one->barLabels().formsMade(), 16u);
  // Rebuilt on the same rows, the group takes over its set and the forms
  // made in it.
  const uint64_t sets = one->barLabels().setsMade(), forms = one->barLabels().formsMade();
  drawnTop(one);
  EXPECT_EQ(one->barLabels().setsMade(), sets);
  EXPECT_EQ(one->barLabels().formsMade(), forms);
}

// The README's sample at every width ("AMD Ryz…00 XTX" beside "AMD … XTX"
// was one machine drawn two ways in a group).
TEST_F(DrawnNames, TheSampleDrawsEachMachineOneWayInAGroup) {
  const Ref<String> path = String::withFormat("%s/samples/corpus.json", QUORL_SOURCE_DIR);
  auto view = chart(dataSetOf({}), 800, 600);
  view->dataSet->replace(Contribution::loadText(Files::readText(path), path));
  view->rebuild();
  for (int W = 320; W <= 1280 && !HasFailure(); W += 16) {
    resize(view, W, 600);
    expectBarsToldApart(*view, W, "sample, width " + std::to_string(W));
  }
}

// Generated corpora of 1 to 300 machines (namestest::generatedCorpus), and
// of many names of each shape that costs most to tell apart.
TEST_F(DrawnNames, GeneratedCorporaBarLabelsReadApart) {
  const std::vector<Ref<UXViewDriver>> measures = drivers();
  std::mt19937 rng(61);
  const int rounds = test::rounds(24);
  // One view rebuilt over every corpus draws as one made for it: nothing
  // of an earlier corpus stays in its labels or their room.
  Ref<ChartView> reused;
  const auto drawing = [](ChartView& v) {
    RecordingGraphics g;
    v.drawRect(g, UXRect(0, 0, 800, 32767));
    return g.lines;
  };
  const int many = int(namestest::ManyShape::count);
  for (int round = 0; round < rounds + many; ++round) {
    gDriver = measures[size_t(round) % measures.size()];
    const size_t machines = round >= rounds ? 40 + rng() % 160 : round % 8 == 7 ? 300 : 1 + rng() % 24;
    const namestest::CorpusShape shape = round >= rounds ? namestest::manyCorpus(namestest::ManyShape(round - rounds), machines)
                                                         : namestest::generatedCorpus(rng, machines);
    auto view = chart(namestest::corpusOf(shape, uint32_t(round)), 800, 600);
    view->rebuild();
    if (!reused) reused = chart(view->dataSet, 800, 600);
    reused->dataSet = view->dataSet;
    reused->rebuild();
    EXPECT_EQ(drawing(*reused), drawing(*view)) << "round " << round << ", drawn by a view rebuilt over it";
    for (const int W : {320, 640, 1280, 2400}) {
      resize(view, W, 600);
      const std::string where = "round " + std::to_string(round) + " (" + std::to_string(machines) +
                                " machines), width " + std::to_string(W) + (round % 2 ? " platform" : "");
      expectBarsToldApart(*view, W, where);
      if (round < rounds) expectSummaryToldApart(*view, W, where);  // its names of one panel: a few
    }
    if (HasFailure()) return;
  }
}

// Each mode makes its names once for their lists: a metric or baseline
// change and a redraw make none again, and draw what a view made for them
// draws (generated corpora of 1 to 24 machines).
TEST_F(DrawnNames, NamesAreMadeOnceForTheirLists) {
  std::mt19937 rng(67);
  const auto drawing = [](ChartView& v) {
    RecordingGraphics g;
    v.drawRect(g, UXRect(0, 0, 800, 32767));
    return g.lines;
  };
  for (int round = 0; round < 6; ++round) {
    const namestest::CorpusShape shape = namestest::generatedCorpus(rng, 1 + rng() % 24);
    auto view = chart(namestest::corpusOf(shape, uint32_t(round)), 800 + 400 * (round % 3), 600);
    view->rebuild();
    const Ref<Array>& columns = view->heatMap->colSeries;
    const Ref<String> base = columns->count() ? cast<String>(columns->get(0)) : nullptr;
    for (const int32_t mode : {0, 1, 2}) {
      const auto at = [&](ChartView& v, int32_t metric, bool baseline) {
        v.mode = mode;
        v.metric = metric;
        v.baseline = baseline ? base : nullptr;
        v.rebuild();
        return drawing(v);
      };
      auto fresh = chart(view->dataSet, view->frame().w(), 600);
      EXPECT_EQ(fresh->namesMade(), 0u);
      const auto expected = at(*fresh, 1, true);
      EXPECT_GT(fresh->namesMade(), 0u) << "mode " << mode;
      at(*view, 0, false);
      const uint64_t made = view->namesMade();
      EXPECT_EQ(at(*view, 1, true), expected) << "round " << round << ", mode " << mode;
      EXPECT_EQ(drawing(*view), expected);
      EXPECT_EQ(view->namesMade(), made) << "round " << round << ", mode " << mode;
      // The same names, their rows in another order (other times).
      const Ref<DataSet> kept = view->dataSet;
      view->dataSet = namestest::corpusOf(shape, uint32_t(round + 100));
      EXPECT_EQ(at(*view, 1, true), at(*chart(view->dataSet, view->frame().w(), 600), 1, true)) << "mode " << mode;
      view->dataSet = kept;
    }
  }
}

}  // namespace
