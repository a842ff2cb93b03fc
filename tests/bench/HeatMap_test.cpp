// HeatMap model: lines, columns, lookups, ratios, means, colours, texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <random>

#include "BenchTestSupport.h"
#include "Rounds.h"
#include "bench/DrawnText.h"
#include "bench/HeatMap.h"
#include "bench/HeatMapDraw.h"
#include "bench/HeatMapHeadings.h"
#include "bench/TextKeys.h"

using namespace quorl;
using namespace quorl::benchtest;

namespace {

// One row's texts and numbers for `row` to build from. A `mean` of 0 stands for "same as `value`",
// so a row can only get a mean of exactly 0 if its value is 0 too.
struct RowSpec {
  const char *bench, *series, *setting;
  double value;
  double mean = 0, stddev = 0;
  bool timed = true, sampled = true;
};

// Builds a ChartRow owned by `owner`. The machine text defaults to "m", so rows of different
// contributions get distinct settings only through their owners. The text only shows in settings
// when the build finds a duplicate across contributions.
Ref<ChartRow> row(const RowSpec& spec, const Ref<Contribution>& owner, const char* machine = "m") {
  auto r = make<ChartRow>();
  r->bench = S(spec.bench);
  r->series = S(spec.series);
  r->setting = S(spec.setting);
  r->value = spec.value;
  // A zero mean in the spec falls back to the value. The grey tests therefore pass means
  // explicitly, and the smallest is 0.0001 rather than 0.
  r->mean = spec.mean ? spec.mean : spec.value;
  r->stddev = spec.stddev;
  r->timed = spec.timed;
  r->sampled = spec.sampled;
  r->contribution = owner;
  r->machineText = S(machine);
  return r;
}

// Every row shares one owner. Rows of one contribution never count as duplicates, so these maps
// never append machine texts to settings.
Ref<Array> rowsOf(std::initializer_list<RowSpec> specs, const Ref<Contribution>& owner) {
  auto rows = make<Array>();
  for (const auto& s : specs) rows->add(row(s, owner));
  return rows;
}

// Renders the columns in map order as "series@setting", joined by ", ". The result serves both as
// the expected value and as the failure message.
std::string columns(const HeatMap& map) {
  std::string out;
  for (uint32_t j = 0; j < map.colSeries->count(); ++j) {
    if (j) out += ", ";
    out += str(cast<String>(map.colSeries->get(j))) + "@" + str(cast<String>(map.colSetting->get(j)));
  }
  return out;
}

// Lines in map order, joined by "," with no blank, as the expected strings spell them.
std::string benches(const HeatMap& map) {
  std::string out;
  for (uint32_t i = 0; i < map.benches->count(); ++i) out += (i ? "," : "") + str(cast<String>(map.benches->get(i)));
  return out;
}

// Reads the colour's low three bytes as red, green and blue. For example, 0xC82828 gives
// "200,40,40".
std::string rgbText(uint32_t c) {
  return std::to_string(c >> 16) + "," + std::to_string((c >> 8) & 255) + "," + std::to_string(c & 255);
}

}  // namespace

TEST(HeatMapInit, EmptyMap) {
  HeatMap map;
  // A fresh map has a width of 800 and no baseline. With no lines its height is a flat 220 rather
  // than the per-line formula used below.
  EXPECT_EQ(map.width, 800u);
  EXPECT_EQ(map.baseline, nullptr);
  EXPECT_EQ(map.benches->count(), 0u);
  EXPECT_EQ(map.height(), 220u);
  EXPECT_EQ(map.cellW(), 100);
  EXPECT_EQ(str(map.description()), "<HeatMap>(800)");
  map.width = 40000;
  // The description prints the width as a signed 16-bit value: 40000 − 65536 = −25536.
  EXPECT_EQ(str(map.description()), "<HeatMap>(-25536)");
}

TEST(HeatMapBuild, ColumnOrderWhateverTheRowOrder) {
  std::vector<RowSpec> specs = {{"b", "C++ (clang)", "O2", 1}, {"b", "quorl", "O2", 1}, {"b", "Swift", "O1", 1},
                                {"b", "QUORL", "O3", 1}};
  // Starting from the sorted order, next_permutation visits all 24 orders of the four rows. The
  // column order must come out the same every time.
  std::vector<int> order = {0, 1, 2, 3};
  auto owner = make<Contribution>();
  do {
    auto rows = make<Array>();
    for (int k : order) rows->add(row(specs[k], owner));
    HeatMap map;
    map.build(rows, nullptr, 800);
    EXPECT_EQ(columns(map), "Swift@O1, quorl@O2, C++ (clang)@O2, QUORL@O3");
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(HeatMapBuild, ColumnOrderRules) {
  auto owner = make<Contribution>();
  HeatMap map;
  // "Quorl" is taken as the own language, since that match ignores case. "c++ (clang)" sorts
  // before "C++ (GCC)" because 'c' < 'g' once both are lowercased.
  map.build(rowsOf({{"b", "swift", "Os", 1},
                    {"b", "Zig", "O2", 1},
                    {"b", "apple", "O2", 1},
                    {"b", "Quorl", "O2", 1},
                    {"b", "beta", "o2", 1},
                    {"b", "C++ (GCC)", "O2", 1},
                    {"b", "c++ (clang)", "O2", 1},
                    {"b", "_x", "O2", 1}},
                   owner),
            nullptr, 800);
  // Settings in byte order (O2 < Os < o2); own language first; the rest by
  // lowercased bytes, so "Zig" sorts after "apple" and "_x" before both.
  EXPECT_EQ(columns(map), "Quorl@O2, _x@O2, apple@O2, c++ (clang)@O2, C++ (GCC)@O2, Zig@O2, swift@Os, beta@o2");
}

TEST(HeatMapBuild, ColumnsAndLinesAreDistinctIgnoringCase) {
  auto owner = make<Contribution>();
  HeatMap map;
  map.build(rowsOf({{"Fib", "quorl", "O3", 1},
                    {"fib", "QUORL", "o3", 2},
                    {"nbody", "Swift", "O3", 3},
                    {"FIB", "swift", "O3", 4},
                    {"a|b", "c", "O3", 5},
                    {"x", "a", "b|c", 6},
                    {"y", "a|b", "c", 7}},
                   owner),
            nullptr, 800);
  // "fib" and "FIB" join the line first met, and that line keeps its first spelling "Fib". "a|b"
  // is a line of its own.
  EXPECT_EQ(benches(map), "Fib,nbody,a|b,x,y");
  // "a|b|c" is one key whether the bar belongs to the series or the setting.
  EXPECT_EQ(columns(map), "quorl@O3, c@O3, Swift@O3, a@b|c");
  // Five lines give (5 + 1) × 26 + 144 = 300. The formula adds one more 26-pixel line than there
  // are benches.
  EXPECT_EQ(map.height(), 6u * 26 + 144);
}

TEST(HeatMapBuild, TwoMachinesGetTheirOwnColumns) {
  auto a = make<Contribution>(), b = make<Contribution>();
  auto rows = make<Array>();
  rows->add(row({"int_accum", "quorl", "O2", 100}, a, "Apple M2"));
  rows->add(row({"int_accum", "quorl", "O2", 120}, b, "Ryzen 7950X"));
  rows->add(row({"nbody", "quorl", "O3", 50}, a, nullptr));
  HeatMap map;
  map.build(rows, nullptr, 800);
  // The same bench, series and setting from two contributions is a duplicate. The build then
  // appends " " and the machine text to each row's setting, rewriting the rows themselves.
  EXPECT_EQ(str(cast<ChartRow>(rows->get(0))->setting), "O2 Apple M2");
  EXPECT_EQ(str(cast<ChartRow>(rows->get(1))->setting), "O2 Ryzen 7950X");
  EXPECT_EQ(str(cast<ChartRow>(rows->get(2))->setting), "O3");  // no machine text: kept
  EXPECT_EQ(columns(map), "quorl@O2 Apple M2, quorl@O2 Ryzen 7950X, quorl@O3");
  EXPECT_EQ(benches(map), "int_accum,nbody");
  // The map holds the very array it was built from, not a copy.
  EXPECT_EQ(map.rows, rows);
}

// One machine label, case ignored, is one column; machines apart past a
// NUL, or where the CPU ends ("A + B" with no GPU, "A" with the GPU "B"),
// are columns apart, each cell its machine's row, in the map and its index.
TEST(HeatMapBuild, SameMachineLabelSharesOneColumn) {
  const struct {
    const char *cpuA, *gpuA, *cpuB, *gpuB;
    uint32_t columns;
    const char* shown;  // the first column's setting as the headings show it
  } cases[] = {{"Box", nullptr, "box", nullptr, 1, "O2 Box"}, {"Box", "", "box", nullptr, 1, "O2 Box"},
               {"A\\0X", nullptr, "a\\0y", nullptr, 2, "O2 A\\x00X"}, {"A + B ", nullptr, "A", "B ", 2, "O2 A + B\\x20"},
               {"A", " B", "a", " b", 1, "O2 A + \\x20B"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cpuA) + " / " + c.cpuB);
    auto a = make<Contribution>(), b = make<Contribution>();
    a->machine->cpu = N(c.cpuA), a->machine->gpu = N(c.gpuA), b->machine->cpu = N(c.cpuB), b->machine->gpu = N(c.gpuB);
    auto rows = make<Array>();
    rows->add(row({"int_accum", "quorl", "O2", 100}, a));
    rows->add(row({"INT_ACCUM", "Quorl", "o2", 120}, b));
    // Overrides row's default "m" with each owner's machine label: row 0 belongs to `a` and row 1
    // to `b`.
    for (const Ref<Contribution>& owner : {a, b}) cast<ChartRow>(rows->get(owner == a ? 0 : 1))->machineText = owner->machine->label();
    HeatMap map;
    map.build(rows, nullptr, 800);
    // Asserts the count first, so the loop below never asks for a column the map lacks.
    ASSERT_EQ(map.colSeries->count(), c.columns) << columns(map);
    EXPECT_EQ(std::string(map.shownSettings()[0].text()), c.shown);
    // The lookup is built from the finished map and must give the same cell as the map for every
    // column.
    const HeatMapLookup lookup(map);
    for (uint32_t j = 0; j < c.columns; ++j) {
      EXPECT_EQ(map.cell(0, j), rows->get(j));  // the earlier row where they share one
      EXPECT_EQ(lookup.cell(0, j), rows->get(j).get());
    }
  }
}

// Rows alone: a setting is parted by its row's level, "arm " at "O3" apart
// from "arm" at " O3", and two machines' settings so too.
TEST(HeatMapBuild, RowsPartTheirSettingsByTheirLevel) {
  auto a = make<Contribution>(), b = make<Contribution>();
  for (const bool machines : {false, true}) {
    auto rows = make<Array>();
    for (const auto& owner : machines ? std::vector{a, b} : std::vector{a})
      for (const char* level : {"O3", " O3", "O3"}) {
        // Each owner adds three rows with one setting text. Only the level set just after this
        // differs, because RowSpec has no field for it.
        rows->add(row({"fib", "quorl", "arm  O3", 1}, owner, owner == a ? "A" : "B"));
        cast<ChartRow>(rows->get(rows->count() - 1))->opt = S(level);
      }
    HeatMap map;
    map.build(rows, nullptr, 800);
    // The third row of each owner repeats the first one's level, so it adds no column. That leaves
    // two columns per owner.
    ASSERT_EQ(map.colSeries->count(), machines ? 4u : 2u) << columns(map);
    const HeatMapLookup lookup(map);
    for (uint32_t j = 0; j < map.colSeries->count(); ++j) {
      // Even columns show as "arm\x20 O3" and odd ones as "arm \x20O3". When two machines are
      // present, " A" follows for the first two columns and " B" for the rest.
      EXPECT_EQ(std::string(map.shownSettings()[j].text()), (j % 2 ? "arm \\x20O3" : "arm\\x20 O3") + std::string(machines ? j < 2 ? " A" : " B" : ""));
      // With three rows per owner, column j maps to row j + j/2. For example, j = 2 gives row 3,
      // the first row of `b`.
      EXPECT_EQ(lookup.cell(0, j), rows->get(j + j / 2).get());  // the first row of each
    }
  }
}

TEST(HeatMapBuild, OneContributionTwiceIsNoDuplicate) {
  auto a = make<Contribution>();
  auto rows = rowsOf({{"b", "quorl", "O2", 100}, {"b", "quorl", "O2", 50}}, a);
  HeatMap map;
  map.build(rows, nullptr, 800);
  // Both rows share a contribution, so no machine text is appended and they form one column.
  EXPECT_EQ(columns(map), "quorl@O2");
  // The cell keeps the first row (100) even though the second (50) is faster.
  EXPECT_EQ(map.cell(0, 0), rows->get(0));
  double r;
  bool grey;
  ASSERT_TRUE(map.ratio(0, 0, r, grey));
  EXPECT_EQ(r, 2.0);  // the first run against the fastest, the second
}

TEST(HeatMapBuild, MissingTextsNeverMatch) {
  auto a = make<Contribution>(), b = make<Contribution>();
  auto rows = make<Array>();
  rows->add(row({nullptr, "quorl", "O2", 1}, a));
  rows->add(row({nullptr, "quorl", "O2", 1}, b));
  rows->add(row({"b", nullptr, nullptr, 1}, a));
  HeatMap map;
  map.build(rows, nullptr, 800);
  EXPECT_EQ(str(cast<ChartRow>(rows->get(0))->setting), "O2");  // no duplicate without a bench
  // Rows with a null bench never match each other. The two null-bench rows therefore stay two
  // lines, and "b" makes three.
  EXPECT_EQ(map.benches->count(), 3u);
  // The row with a null series and setting makes a column of its own, which sorts first and prints
  // as "<null>@<null>".
  EXPECT_EQ(columns(map), "<null>@<null>, quorl@O2");
  double r;
  bool grey;
  EXPECT_FALSE(map.ratio(0, 1, r, grey));
  // A null bench finds nothing, even though rows with a null bench exist.
  EXPECT_EQ(map.find(nullptr, S("quorl"), S("O2")), nullptr);
  EXPECT_EQ(map.fastest(0), nullptr);
}

TEST(HeatMapBuild, RebuildReplacesEverything) {
  auto owner = make<Contribution>();
  HeatMap map;
  map.build(rowsOf({{"a", "x", "O1", 1}, {"b", "y", "O2", 1}}, owner), S("x"), 500);
  // An empty rebuild must drop the old lines, columns and baseline and take the new width. The
  // height then goes back to the empty map's 220.
  map.build(make<Array>(), nullptr, 640);
  EXPECT_EQ(map.benches->count(), 0u);
  EXPECT_EQ(map.colSeries->count(), 0u);
  EXPECT_EQ(map.colSetting->count(), 0u);
  EXPECT_EQ(map.baseline, nullptr);
  EXPECT_EQ(map.width, 640u);
  EXPECT_EQ(map.height(), 220u);
}

TEST(HeatMapRatio, AgainstTheFastest) {
  auto owner = make<Contribution>();
  auto rows = rowsOf({{"b", "quorl", "O3", 200},
                      {"b", "cpp", "O3", 100},
                      {"b", "gcc", "O3", 100},  // ties keep the earlier row
                      {"b", "swift", "O3", 0},
                      {"c", "quorl", "O3", -5},
                      {"c", "cpp", "O3", 40},
                      {"b", "zz", "O3", 50, 50, 0, false}},  // no time: neither the fastest nor measured
                     owner);
  HeatMap map;
  map.build(rows, nullptr, 800);
  ASSERT_EQ(columns(map), "quorl@O3, cpp@O3, gcc@O3, swift@O3, zz@O3");
  // Line "b" has 100 twice, and the earlier row (cpp) is the fastest. The 0 of swift and the
  // untimed zz take no part.
  EXPECT_EQ(map.fastest(0), rows->get(1));
  // On line "c" the value −5 is passed over, so cpp's 40 is the fastest.
  EXPECT_EQ(map.fastest(1), rows->get(5));
  struct Case {
    uint32_t i, j;
    bool measured;
    double ratio;
  } cases[] = {{0, 0, true, 2.0}, {0, 1, true, 1.0}, {0, 2, true, 1.0}, {0, 3, false, 0}, {0, 4, false, 0},
               {1, 0, false, 0},  {1, 1, true, 1.0}, {1, 2, false, 0},  {1, 3, false, 0}, {1, 4, false, 0}};
  // Each check starts with r = −1 and grey = true. A failed ratio must still reset r to 0 and grey
  // to false.
  for (const auto& c : cases) {
    double r = -1;
    bool grey = true;
    EXPECT_EQ(map.ratio(c.i, c.j, r, grey), c.measured) << c.i << "," << c.j;
    EXPECT_EQ(r, c.ratio) << c.i << "," << c.j;
    EXPECT_FALSE(grey);
  }
}

// The cases agree with comparing the gap between the means against √(sdA² + sdB²), at or under it
// being grey. With 104 and 100 the gap is 4, within √18 ≈ 4.24, so grey. With 105 the gap is 5,
// beyond it. A gap of 0 with both deviations 0 is not grey. An unsampled B is never grey.
TEST(HeatMapRatio, GreyWithinTheCombinedDeviation) {
  struct Case {
    double meanA, sdA, meanB, sdB;
    bool grey;
    bool sampledB = true;  // false: B's mean is of no samples
  } cases[] = {
      {104, 3, 100, 3, true},  {105, 3, 100, 3, false}, {100, 0, 100, 0, false},
      {101, 1, 100, 0, true},  {102, 0, 100, 1, false}, {100, 0.5, 100, 0, true},
      {100, 100, 0.0001, 0, false, false},
  };
  for (const auto& c : cases) {
    auto owner = make<Contribution>();
    auto rows = make<Array>();
    // The values 110 and 100 fix the ratio at 1.1 whatever the means and deviations. Only the grey
    // flag varies between cases.
    rows->add(row({"b", "slow", "O3", 110, c.meanA, c.sdA}, owner));
    rows->add(row({"b", "fast", "O3", 100, c.meanB, c.sdB, true, c.sampledB}, owner));
    HeatMap map;
    map.build(rows, nullptr, 800);
    double r;
    bool grey;
    ASSERT_TRUE(map.ratio(0, 1, r, grey));  // columns: fast, slow
    EXPECT_EQ(r, 1.1);
    EXPECT_EQ(grey, c.grey) << c.meanA << " " << c.sdA << " " << c.meanB << " " << c.sdB;
    ASSERT_TRUE(map.ratio(0, 0, r, grey));  // its own reference
    EXPECT_EQ(r, 1.0);
    EXPECT_FALSE(grey);
  }
}

TEST(HeatMapRatio, AgainstABaseline) {
  auto owner = make<Contribution>();
  auto rows = rowsOf({{"a", "quorl", "O3", 100},
                      {"a", "cpp", "O3", 150},
                      {"a", "cpp", "O2", 90},
                      {"b", "quorl", "O3", 300},
                      {"b", "cpp", "O3", 100}},
                     owner);
  HeatMap map;
  // "QUORL" names the baseline and matches the series "quorl" with case ignored. A ratio is each
  // cell's value over the baseline's value on the same line and setting.
  map.build(rows, S("QUORL"), 800);
  ASSERT_EQ(columns(map), "cpp@O2, quorl@O3, cpp@O3");
  double r;
  bool grey;
  EXPECT_FALSE(map.ratio(0, 0, r, grey));  // no quorl run at O2
  EXPECT_EQ(map.baseOf(0, 0), nullptr);
  ASSERT_TRUE(map.ratio(0, 1, r, grey));
  EXPECT_EQ(r, 1.0);
  ASSERT_TRUE(map.ratio(1, 1, r, grey));
  EXPECT_EQ(r, 1.0);
  ASSERT_TRUE(map.ratio(0, 2, r, grey));
  // Line "a" gives cpp 150 over quorl 100 = 1.5. Line "b" gives 100 over 300 = 1/3.
  EXPECT_EQ(r, 1.5);
  ASSERT_TRUE(map.ratio(1, 2, r, grey));
  EXPECT_DOUBLE_EQ(r, 1.0 / 3.0);
  double m;
  // cpp@O2 has no baseline run at O2 on any line, so there is no mean, and m is set to 0.
  EXPECT_FALSE(map.geomean(0, m));
  EXPECT_EQ(m, 0.0);
  ASSERT_TRUE(map.geomean(2, m));
  // The geometric mean of 1.5 and 1/3 is √(1.5 × 1/3) = √0.5.
  EXPECT_DOUBLE_EQ(m, std::sqrt(1.5 / 3.0));
  ASSERT_TRUE(map.geomean(1, m));
  EXPECT_EQ(m, 1.0);
}

TEST(HeatMapGeomean, LeavesTheOutlierOut) {
  auto owner = make<Contribution>();
  auto rows = rowsOf({{"int_accum", "quorl", "O3", 117900},
                      {"int_accum", "C++ (clang)", "O3", 126100},
                      {"MATRIX_MUL_F32", "quorl", "O3", 48210},
                      {"MATRIX_MUL_F32", "C++ (clang)", "O3", 21890},
                      {"nbody", "quorl", "O3", 310500}},
                     owner);
  HeatMap map;
  map.build(rows, S("quorl"), 800);
  // The MATRIX_MUL_F32 line is left out of the mean but still appears as a line, and its ratios
  // are still given.
  EXPECT_EQ(benches(map), "int_accum,MATRIX_MUL_F32,nbody");  // still a line of its own
  double m;
  ASSERT_TRUE(map.geomean(1, m));  // C++ (clang)
  // Only int_accum counts for C++ (clang), since nbody has no C++ run. The exact comparison
  // against exp(log(...)) pins the mean to being taken through logarithms.
  EXPECT_EQ(m, std::exp(std::log(126100.0 / 117900.0)));
  EXPECT_NEAR(m, 1.0695505142211914, 1e-6);
  double r;
  bool grey;
  ASSERT_TRUE(map.ratio(1, 1, r, grey));
  EXPECT_NEAR(r, 21890.0 / 48210.0, 1e-15);

  // The excluded line is matched with case ignored. When it is the only line, no line counts and
  // geomean fails.
  auto onlyOutlier = rowsOf({{"matrix_mul_f32", "quorl", "O3", 1}}, owner);
  map.build(onlyOutlier, nullptr, 800);
  EXPECT_FALSE(map.geomean(0, m));
}

TEST(HeatMapSizes, HeightAndCellWidth) {
  auto owner = make<Contribution>();
  HeatMap map;
  map.build(rowsOf({{"a", "s", "O", 1}, {"b", "s", "O", 1}, {"c", "s", "O", 1}}, owner), nullptr, 800);
  // Three lines give (3 + 1) × 26 + 144 = 248.
  EXPECT_EQ(map.height(), 248u);
  struct Case {
    uint32_t width, columns;
    int32_t cellW;
  } cases[] = {{800, 1, 130}, {800, 5, 126}, {800, 6, 105}, {800, 10, 96}, {100, 1, 96}, {0, 1, 96},
               {166, 1, 96},  {262, 1, 96},  {263, 1, 97},  {296, 1, 130}};
  for (const auto& c : cases) {
    auto rows = make<Array>();
    // Each column gets its own setting, "0", "1", and so on, so the column count equals `columns`.
    for (uint32_t j = 0; j < c.columns; ++j) rows->add(row({"b", "s", std::to_string(j).c_str(), 1}, owner));
    map.build(rows, nullptr, c.width);
    ASSERT_EQ(map.colSeries->count(), c.columns);
    EXPECT_EQ(map.cellW(), c.cellW) << c.width << " " << c.columns;
    // Every column at its least width, and the names column beside them.
    EXPECT_EQ(map.minimumWidth(), int32_t(166 + 96 * c.columns)) << c.columns;
  }
}

TEST(HeatMapColours, Diverging) {
  struct Case {
    double ratio;
    const char* rgb;
  } cases[] = {
      {1, "255,255,255"},   {2, "227,147,147"}, {0.5, "140,197,162"}, {4, "200,40,40"},   {100, "200,40,40"},
      {0.25, "26,140,70"},  {0.01, "26,140,70"}, {0, "26,140,70"},     {1.0001, "254,254,254"},
      {-1, "0,0,0"},  // no ratio below 0 is ever drawn; NaN reads as 0
  };
  for (const auto& c : cases) EXPECT_EQ(rgbText(HeatMap::colorFor(c.ratio)), c.rgb) << c.ratio;
}

// Three stops at 1, 2 and 4, blended on log2 and truncated. For example, 1.5 is 0.585 of the way
// from 99 to 250, giving 187. Ratios at or below 1 keep the first stop, and ratios at or above 4
// keep the last.
TEST(HeatMapColours, Sequential) {
  struct Case {
    double ratio;
    const char* rgb;
  } cases[] = {
      {1, "99,190,123"}, {2, "250,225,120"}, {4, "214,64,52"},   {9, "214,64,52"},
      {1.5, "187,210,121"}, {3, "228,130,80"}, {0.5, "99,190,123"}, {0, "99,190,123"},
  };
  for (const auto& c : cases) EXPECT_EQ(rgbText(HeatMap::colorBehind(c.ratio)), c.rgb) << c.ratio;
}

TEST(HeatMapColours, ShadeFollowsTheBaseline) {
  HeatMap map;
  // Without a baseline, shade uses the sequential scale, since every ratio is against the fastest
  // and so at least 1. Once a baseline is set it switches to the diverging scale.
  EXPECT_EQ(map.shade(2), HeatMap::colorBehind(2));
  map.baseline = S("quorl");
  EXPECT_EQ(map.shade(2), HeatMap::colorFor(2));
}

TEST(HeatMapText, RatioText) {
  struct Case {
    double ratio;
    const char* text;
  } cases[] = {
      {1.2, "1.20x slower"},  {0.5, "2.00x faster"},   {12.3, "12x slower"},    {0.05, "20x faster"},
      {1.004, "same"},        {0.996, "same"},         {1.0, "same"},           {9.999, "10.00x slower"},
      {10.0, "10x slower"},   {1.005, "1.00x slower"},  // 1.005 lies just above the single-precision bound
      {1.0049999952316284, "1.00x slower"},            {1.0049999, "same"},     {12.5, "12x slower"},
      {13.5, "14x slower"},   {0.1, "10x faster"},
  };
  // Slower ratios show two decimals below 10 and whole numbers from 10 up. 12.5 gives 12 and 13.5
  // gives 14, rounding halves to even. Faster ratios are shown inverted: 0.05 gives "20x faster".
  // Values within the narrow band around 1 show as "same".
  for (const auto& c : cases) EXPECT_EQ(str(HeatMap::ratioText(c.ratio)), c.text) << c.ratio;
}

TEST(HeatMapText, Clip) {
  auto six = S("abcdef");
  EXPECT_EQ(str(HeatMap::clip(six, 3)), "abc");
  EXPECT_EQ(HeatMap::clip(six, 6), six);  // the same object
  EXPECT_EQ(HeatMap::clip(six, 99), six);
  EXPECT_EQ(str(HeatMap::clip(six, 0)), "");
  EXPECT_EQ(str(HeatMap::clip(six, -4)), "");
  auto hundred = S(std::string(100, 'x').c_str());
  // A cut never keeps more than 63 bytes. A text no longer than the limit comes back whole, as the
  // same object, even at 100 bytes.
  EXPECT_EQ(HeatMap::clip(hundred, 80)->byteLength(), 63u);
  EXPECT_EQ(HeatMap::clip(hundred, 63)->byteLength(), 63u);
  EXPECT_EQ(HeatMap::clip(hundred, 62)->byteLength(), 62u);
  EXPECT_EQ(HeatMap::clip(hundred, 100), hundred);
  auto utf8 = S("\xC3\xA4\xC3\xB6");  // two 2-byte characters, cut in the middle
  // Clipping counts bytes, not characters. Cutting at 3 keeps the first byte of the second
  // character.
  auto cut = HeatMap::clip(utf8, 3);
  ASSERT_EQ(cut->byteLength(), 3u);
  EXPECT_EQ(cut->byteAt(2), 0xC3);
  EXPECT_EQ(HeatMap::clip(nullptr, 3), nullptr);
}

TEST(HeatMapHelpers, AddOnceAndBefore) {
  auto list = make<Array>();
  EXPECT_TRUE(HeatMap::addOnce(list, S("Fib")));
  // The match ignores case, so "FIB" is not added, and the list keeps the first spelling.
  EXPECT_FALSE(HeatMap::addOnce(list, S("FIB")));
  EXPECT_TRUE(HeatMap::addOnce(list, S("nbody")));
  EXPECT_EQ(list->count(), 2u);
  EXPECT_EQ(str(cast<String>(list->get(0))), "Fib");

  struct Case {
    const char *s, *t, *s2, *t2;
    bool before;
  } cases[] = {
      {"zig", "O1", "quorl", "O2", true},   {"quorl", "O2", "zig", "O1", false}, {"quorl", "O2", "apple", "O2", true},
      {"apple", "O2", "QUORL", "O2", false}, {"quorl", "O2", "quorl", "O2", false}, {"Apple", "O2", "banana", "O2", true},
      {"banana", "O2", "Apple", "O2", false}, {"a", "O2", "a", "O2", false},       {"x", "O", "x", "O2", true},
      {"x", "Os", "x", "o1", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeatMap::before(S(c.s), S(c.t), S(c.s2), S(c.t2)), c.before)
        << c.s << "@" << c.t << " < " << c.s2 << "@" << c.t2;
  }
}

TEST(HeatMapLookups, IndicesPastTheGridAreNotMeasured) {
  auto owner = make<Contribution>();
  HeatMap map;
  map.build(rowsOf({{"b", "quorl", "O2", 10}, {"b", "cpp", "O2", 20}}, owner), nullptr, 800);
  ASSERT_EQ(map.benches->count(), 1u);
  ASSERT_EQ(map.colSeries->count(), 2u);
  EXPECT_EQ(map.cell(1, 0), nullptr);
  EXPECT_EQ(map.cell(0, 2), nullptr);
  EXPECT_EQ(map.fastest(1), nullptr);
  double r = 5;
  bool grey = true;
  EXPECT_FALSE(map.ratio(0, 7, r, grey));
  // An index past the grid makes ratio fail, setting r to 0 and grey to false.
  EXPECT_EQ(r, 0.0);
  EXPECT_FALSE(grey);
  double mean = 5;
  EXPECT_FALSE(map.geomean(9, mean));
  EXPECT_EQ(mean, 0.0);
  // Rebuilding from the map's own rows with a baseline makes cpp 20 over quorl 10 = 2.0.
  map.build(map.rows, S("quorl"), 800);
  EXPECT_EQ(map.baseOf(0, 2), nullptr);
  EXPECT_EQ(map.baseOf(3, 0), nullptr);
  EXPECT_TRUE(map.ratio(0, 1, r, grey));
  EXPECT_DOUBLE_EQ(r, 2.0);
}

namespace {

// The build written out step by step as the rules state it (pairwise
// duplicate search, "%s|%s" keys compared ignoring case, insertion before
// the first column the new one precedes), to check the hashed build against.
struct LiteralBuild {
  // Lines in order met, plus columns as parallel series and setting lists, indexed alike.
  std::vector<std::string> benches, series, settings;
};

std::string lower(std::string s) {
  // Lowers ASCII letters only, so the literal build folds case the same way the tested rules do
  // for these names.
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return s;
}

// A single duplicate pair anywhere appends machine texts to every row's setting. Duplicates are
// counted only between rows of different contributions.
LiteralBuild literalBuild(const std::vector<Ref<ChartRow>>& rows) {
  bool duplicate = false;
  for (size_t a = 0; a < rows.size() && !duplicate; ++a) {
    for (size_t b = a + 1; b < rows.size() && !duplicate; ++b) {
      duplicate = rows[a]->contribution != rows[b]->contribution &&
                  lower(str(rows[a]->bench)) == lower(str(rows[b]->bench)) &&
                  lower(str(rows[a]->series)) == lower(str(rows[b]->series)) &&
                  lower(str(rows[a]->setting)) == lower(str(rows[b]->setting));
    }
  }
  std::vector<std::string> settings;
  for (const auto& r : rows) settings.push_back(duplicate ? str(r->setting) + " " + str(r->machineText) : str(r->setting));
  LiteralBuild out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string bench = str(rows[i]->bench), s = str(rows[i]->series), t = settings[i];
    if (std::none_of(out.benches.begin(), out.benches.end(), [&](const std::string& b) { return lower(b) == lower(bench); }))
      out.benches.push_back(bench);
    bool exists = false;
    // Compares whole "series|setting" keys, so "a|b" with "c" and "a" with "b|c" make one column.
    for (size_t c = 0; c < out.series.size() && !exists; ++c) exists = lower(s + "|" + t) == lower(out.series[c] + "|" + out.settings[c]);
    if (exists) continue;
    size_t p = 0;
    // Inserts before the first column the new one precedes. Columns no earlier than each other
    // therefore keep the order they arrived in.
    while (p < out.series.size() &&
           !HeatMap::before(S(s.c_str()), S(t.c_str()), S(out.series[p].c_str()), S(out.settings[p].c_str()))) {
      ++p;
    }
    out.series.insert(out.series.begin() + static_cast<std::ptrdiff_t>(p), s);
    out.settings.insert(out.settings.begin() + static_cast<std::ptrdiff_t>(p), t);
  }
  return out;
}

}  // namespace

TEST(HeatMapBuild, AgreesWithTheRulesTakenLiterally) {
  // Names that differ only in case, contain the key separator, or make the
  // same key from different pairs ("a|b" + "c" and "a" + "b|c").
  const char* benchNames[] = {"fib", "FIB", "nbody", "n|body", "matrix_mul_f32"};
  const char* seriesNames[] = {"quorl", "QUORL", "C++ (clang)", "c++ (CLANG)", "a", "a|b", "Swift", "zig"};
  const char* settingNames[] = {"O2", "o2", "O3", "Os", "b|c", "c", "O2 x86_64"};
  const char* machines[] = {"m1", "M1", "m2"};
  uint64_t seed = 12345;
  // A fixed seed makes every run draw the same 300 rounds. The modulus is taken over the
  // generator's high bits.
  auto next = [&](uint32_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((seed >> 33) % n);
  };
  auto owners = std::vector<Ref<Contribution>>{make<Contribution>(), make<Contribution>(), make<Contribution>()};
  for (int round = 0; round < 300; ++round) {
    std::vector<Ref<ChartRow>> rows;
    auto array = make<Array>();
    // Each round has 1 to 24 rows with values from 1 to 9.
    const uint32_t count = 1 + next(24);
    for (uint32_t i = 0; i < count; ++i) {
      // Every third round uses one owner only, so no machine texts are added. Owners 0 and 1 have
      // machine texts that differ only in letter case.
      const uint32_t owner = next(round % 3 == 0 ? 1 : 3);
      auto r = row({benchNames[next(5)], seriesNames[next(8)], settingNames[next(7)], 1.0 + next(9)}, owners[owner],
                   machines[owner]);
      rows.push_back(r);
      array->add(r);
    }
    std::vector<Ref<ChartRow>> copies;
    // The literal build reads copies because build rewrites the settings of the very rows it is
    // given.
    for (const auto& r : rows) {
      auto c = make<ChartRow>(*r);
      copies.push_back(c);
    }
    const LiteralBuild expected = literalBuild(copies);
    HeatMap map;
    map.build(array, nullptr, 800);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(map.benches->count(), expected.benches.size());
    for (uint32_t i = 0; i < map.benches->count(); ++i) EXPECT_EQ(str(cast<String>(map.benches->get(i))), expected.benches[i]);
    ASSERT_EQ(map.colSeries->count(), expected.series.size()) << columns(map);
    for (uint32_t j = 0; j < map.colSeries->count(); ++j) {
      EXPECT_EQ(str(cast<String>(map.colSeries->get(j))), expected.series[j]);
      EXPECT_EQ(str(cast<String>(map.colSetting->get(j))), expected.settings[j]);
    }
  }
}

// The reading check of headings against its rule spelled out: an item is
// alike when a form of it does not read as its own text, or when another
// item (other texts in some part) has in every part a text its form reads
// as, letter case ignored; a form ending without an ellipsis before another
// part reads as its own text alone; of items of more parts, one whose form
// reads as too many other texts of a part, or whose readers make too many
// combinations, is alike unread. Texts and forms drawn from a few letters,
// so that many read as others; and two rows of many texts, the first item
// told apart by the rule alone.
TEST(HeatMapHeadings, ReadAlikeFollowsTheReadingRule) {
  const std::string dots(chart::kEllipsis);
  // Item 0 reads as the first `a` of `n` texts of part 0 ("a…"), and as
  // the last of part 1 ("d…", its own "dd"): no other item has both.
  for (const auto& [n, a] : {std::pair{130u, 65u}, std::pair{300u, 300u}}) {
    std::vector<std::string> texts[2], forms[2];
    std::vector<chart::ItemPart> parts(2);
    for (uint32_t j = 0; j < n; ++j) {
      texts[0].push_back((j < a ? "a" : "b") + std::to_string(j));
      texts[1].push_back(j == 0 ? "dd" : (j < a ? "c" : "d") + std::to_string(j));
      forms[0].push_back(j == 0 ? "a" + dots : texts[0][j]);
      // Part 0's "a…" reads as each text starting with "a": a texts, so a − 1 others. Part 1's
      // form for item 0 is "d…" when a < n, reading as the n − a "d" texts and its own "dd". At a
      // = n it is "dd" alone.
      forms[1].push_back(j == 0 && a < n ? "d" + dots : texts[1][j]);
    }
    for (size_t p = 0; p < 2; ++p)
      for (uint32_t j = 0; j < n; ++j) parts[p].texts.push_back(texts[p][j]), parts[p].forms.push_back(forms[p][j]), parts[p].of.push_back(j);
    std::vector<uint8_t> expected(n, 0);
    // For n = 130, a = 65: 64 readers and 65 × 66 = 4290 combinations. For n = 300, a = 300: 299
    // readers and 300 × 1 combinations.
    expected[0] = (a - 1) >= chart::kReadAlikeMostReaders || uint64_t(a) * (n - a + 1) > chart::kReadAlikeMostCombinations;
    EXPECT_EQ(chart::readAlike(parts), expected) << n;
  }
  // A fixed seed, so every run repeats the same random rounds.
  std::mt19937 rng(7);
  const auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  const std::string ellipsis(chart::kEllipsis);
  for (int round = 0; round < test::rounds(400); ++round) {
    const size_t P = 1 + pick(3), items = 1 + pick(12);
    std::vector<std::vector<std::string>> texts(P), forms(P);
    std::vector<chart::ItemPart> parts(P);
    for (size_t p = 0; p < P; ++p) {
      const uint32_t distinct = 1 + pick(5);
      for (uint32_t d = 0; d < distinct; ++d) {
        std::string t;
        // Texts come from "a", "b" and "A", so after case folding many texts read as one another.
        for (uint32_t k = 1 + pick(4); k > 0; --k) t += "abA"[pick(3)];
        // A repeated text is dropped, so a part's texts are distinct byte for byte, though "a" and
        // "A" both stay.
        if (std::find(texts[p].begin(), texts[p].end(), t) != texts[p].end()) continue;
        // A form: the text whole, cut after its first letters, before its
        // last, around its middle, or another text.
        const size_t n = t.size();
        const uint32_t how = pick(5);
        forms[p].push_back(how == 0 ? t
                           : how == 1 ? t.substr(0, pick(uint32_t(n))) + ellipsis
                           : how == 2 ? ellipsis + t.substr(n - pick(uint32_t(n)))
                           : how == 3 ? t.substr(0, 1) + ellipsis + t.substr(n - 1)
                                      : std::string(1 + pick(2), "abB"[pick(3)]));
        texts[p].push_back(t);
      }
      for (size_t k = 0; k < texts[p].size(); ++k) parts[p].texts.push_back(texts[p][k]), parts[p].forms.push_back(forms[p][k]);
      // Each item picks, in every part, one of that part's texts, so several items may share
      // texts.
      for (size_t i = 0; i < items; ++i) parts[p].of.push_back(pick(uint32_t(texts[p].size())));
    }
    const auto reads = [&](size_t p, uint32_t form, uint32_t text) {
      const std::string f = textkeys::folded(forms[p][form]), t = textkeys::folded(texts[p][text]);
      // A form with no ellipsis in any part but the last reads only as the very same folded text.
      if (p + 1 < P && f.find(ellipsis) == std::string::npos) return f == t;
      return chart::readsAs(f, t);
    };
    const std::vector<uint8_t> alike = chart::readAlike(parts);
    ASSERT_EQ(alike.size(), items);
    for (size_t i = 0; i < items; ++i) {
      bool expected = false;
      // An item is alike if, in any part, its form does not read as its own text.
      for (size_t p = 0; p < P; ++p) expected = expected || !reads(p, parts[p].of[i], parts[p].of[i]);
      for (size_t j = 0; j < items && !expected; ++j) {
        bool other = false, all = true;
        for (size_t p = 0; p < P; ++p) {
          other = other || parts[p].of[j] != parts[p].of[i];
          all = all && reads(p, parts[p].of[i], parts[p].of[j]);
        }
        // The other item must differ in at least one part and read, part by part, as this item's
        // forms.
        expected = other && all;
      }
      EXPECT_EQ(alike[i], expected) << "round " << round << ", item " << i;
    }
    // Stops after the first failing round so a fault reports one round's items, not hundreds.
    if (HasFailure()) return;
  }
}
