// What telling many names apart costs the chart view, as the user meets
// it: each figure a ratio measured in one run.
//
//   Names/heatMapSwitch/<n>    the bar charts switched to the heat map (the
//                              rebuild, the height the scroll view asks and
//                              the first draw of a window's 1280 x 800
//                              pixels), a fresh chart each time, with n and
//                              with 4n names, alternating; counters small_ms,
//                              large_ms and step, their ratio
//   Names/heatMapMetric/<n>    the metric changed on the heat map (the same
//                              three steps), the names unchanged
//   Names/heatMapResize/<n>    the heat map's view made 40 pixels wider, a
//                              width it has not had, its height asked and
//                              what is in sight drawn
//     <n> below 1,000,000: n benchmarks whose names share a long beginning
//     and a long ending and part in a middle word, two series each;
//     1,000,000 + m: m machines whose names part only in their middle, two
//     benchmarks each, a heat-map column a machine
//   Names/barsFirstDraw/<runs> the bar charts' first draw in a fresh chart
//                              view, the whole frame in sight, of runs whose
//                              benchmarks, series and machines share long
//                              beginnings, against the same corpus whose
//                              names share nothing (the peer): ratio, the
//                              peer's time over ours
//   Names/heatMapFirstDraw     the heat map's first draw in a fresh chart view
//                              at the 100,000-run corpus (CorpusShape's
//                              current shape), the rebuild untimed: compared
//                              with another build's by perf/names_baseline.sh
//
// Targets: each step of 4x in the names at most 6x in time (a step of
// every name judged against every other is 16x); the bar charts within 2x
// of the peer (a ratio of at least 0.5). The steps to 65,536 benchmarks
// and 16,000 machines run only with QUORL_PERF_LARGE=1 in the environment.
//
// This file uses nothing but the chart view's public calls, so that it
// builds in earlier trees as well (perf/names_baseline.sh).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CorpusShape.h"
#include "DiscardingGraphics.h"
#include "PairTimer.h"
#include "bench/ChartView.h"
#include "bench/Filter.h"
#include "bench/ResultModel.h"
#include "foundation/Array.h"
#include "foundation/Map.h"
#include "foundation/String.h"
#include "ux/core/UXApplication.h"
#include "ux/core/UXViewTree.h"
#include "ux/headless/UXHeadlessDriver.h"

using namespace quorl;

namespace {

constexpr int64_t kMachinesArg = 1000000;

Ref<Run> newRun(const Ref<String>& bench, const Ref<String>& target, const Ref<String>& opt, int64_t time) {
  auto run = make<Run>();
  run->suite = String::withCString("langs");
  run->benchmark = bench;
  run->target = target;
  run->device = String::withCString("cpu");
  run->opt = opt;
  run->arch = String::withCString("x86_64");
  run->best_us = time;
  run->first_us = time + 7;
  run->mean = static_cast<double>(time) * 1.02;
  run->stddev = static_cast<double>(time) * 0.01;
  return run;
}

// A fixed scramble of k, so that names are not made in their sorted order.
int64_t scrambled(int64_t k, int64_t n) { return k * 7919 % (n * 8); }

// n benchmarks sharing both ends, each run by two series on one machine.
Ref<DataSet> benchmarksSharingEnds(int64_t n) {
  auto data = make<DataSet>();
  auto c = make<Contribution>();
  c->machine->cpu = String::withCString("AMD EPYC 7763 64-Core Processor");
  const Ref<String> targets[2] = {String::withCString("quorl"), String::withCString("cpp")};
  const Ref<String> o2 = String::withCString("O2");
  for (int64_t k = 0; k < n; ++k) {
    const Ref<String> bench = String::withCString(("spectral_norm_power_iteration_variant_" +
                                                   std::to_string(scrambled(k, n)) +
                                                   "_with_double_precision_accumulators")
                                                      .c_str());
    for (int t = 0; t < 2; ++t) c->runs->add(newRun(bench, targets[t], o2, 1000 + (k * 31 + t * 17) % 5000));
  }
  data->replace(data->contributions().adding(c));
  return data;
}

// m machines whose names part only in their middle, each running the same
// two benchmarks in one series.
Ref<DataSet> machinesPartingInMiddle(int64_t m) {
  auto data = make<DataSet>();
  auto list = make<Array>();
  const Ref<String> benches[2] = {String::withCString("nbody"), String::withCString("fannkuch")};
  const Ref<String> target = String::withCString("quorl"), o2 = String::withCString("O2");
  for (int64_t k = 0; k < m; ++k) {
    auto c = make<Contribution>();
    c->machine->cpu = String::withCString(("AMD EPYC 7763 64-Core Processor node " + std::to_string(scrambled(k, m)) +
                                           " (lab cluster west, rack 7, slot 12)")
                                              .c_str());
    for (int b = 0; b < 2; ++b) c->runs->add(newRun(benches[b], target, o2, 1000 + (k * 13 + b * 5) % 7000));
    list->add(c);
  }
  data->replace(list);
  return data;
}

Ref<DataSet> namesCorpus(int64_t arg) {
  return arg >= kMachinesArg ? machinesPartingInMiddle(arg - kMachinesArg) : benchmarksSharingEnds(arg);
}

// The same corpus with four times the names.
int64_t fourTimes(int64_t arg) { return arg >= kMachinesArg ? kMachinesArg + (arg - kMachinesArg) * 4 : arg * 4; }

// A chart view over the data, attached with a 1280-pixel frame, a window's
// 1280 x 800 pixels in sight.
struct NamesChart {
  Ref<UXViewTree> tree;
  Ref<ChartView> view;
  explicit NamesChart(const Ref<DataSet>& data, int32_t mode) {
    if (!gDriver) gDriver = make<UXHeadlessDriver>();
    tree = make<UXViewTree>();
    view = make<ChartView>();
    view->attachTo(tree, UXRect(0, 0, 1280, 32767));
    view->dataSet = data;
    view->filter = make<Filter>();
    view->shownW = 1280;
    view->shownH = 800;
    view->mode = mode;
    view->rebuild();
  }
  // What a pick costs the chart: the rebuild, the height its scroll view
  // asks, and the draw of what is in sight.
  void rebuildAndDraw() {
    view->rebuild();
    benchmark::DoNotOptimize(view->height());
    perf::DiscardingGraphics g;
    view->drawRect(g, UXRect(0, 0, 1280, 800));
  }
};

void reportStep(benchmark::State& state, const perf::PairTimer& timer) {
  const double rounds = static_cast<double>(state.iterations());
  state.counters["small_ms"] = timer.firstSeconds * 1e3 / rounds;
  state.counters["large_ms"] = timer.secondSeconds * 1e3 / rounds;
  state.counters["step"] = timer.secondSeconds / timer.firstSeconds;
  state.counters["cpu_step"] = timer.secondCpuSeconds / timer.firstCpuSeconds;
}

void BM_NamesHeatMapSwitch(benchmark::State& state) {
  const Ref<DataSet> small = namesCorpus(state.range(0)), large = namesCorpus(fourTimes(state.range(0)));
  perf::PairTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    NamesChart a(small, 0), b(large, 0);
    state.ResumeTiming();
    timer.run(
        [&] {
          a.view->mode = 2;
          a.rebuildAndDraw();
        },
        [&] {
          b.view->mode = 2;
          b.rebuildAndDraw();
        });
  }
  reportStep(state, timer);
}

// One step timed on the heat map of n names against the same on 4n, both
// made and drawn once first; `next` readies each round's step.
template <class Next, class Step>
void timeMapSteps(benchmark::State& state, const Next& next, const Step& step) {
  const Ref<DataSet> small = namesCorpus(state.range(0)), large = namesCorpus(fourTimes(state.range(0)));
  NamesChart a(small, 2), b(large, 2);
  a.rebuildAndDraw();
  b.rebuildAndDraw();
  perf::PairTimer timer;
  for (auto _ : state) {
    next();
    timer.run([&] { step(a); }, [&] { step(b); });
  }
  reportStep(state, timer);
}

void BM_NamesHeatMapMetric(benchmark::State& state) {
  timeMapSteps(state, [] {}, [](NamesChart& c) {
    c.view->metric ^= 1;
    c.rebuildAndDraw();
  });
}

// A resize step of the heat map to a width it has not had: its names and
// headings made at the new rooms.
void BM_NamesHeatMapResize(benchmark::State& state) {
  int32_t width = 1400;
  timeMapSteps(
      state, [&] { width = width >= 3000 ? 1400 : width + 40; },  // every room new while ShortForms keeps four
      [&](NamesChart& c) {
        gDriver->structSetFrame(c.tree->driverTree, static_cast<int16_t>(c.view->node), 0, 0,
                                static_cast<int16_t>(width), 32767);
        benchmark::DoNotOptimize(c.view->height());
        perf::DiscardingGraphics g;
        c.view->drawRect(g, UXRect(0, 0, 1280, 800));
      });
}

// Runs of `benches` benchmarks, each run by 7 series on 7 machines at 2
// levels. Sharing: every benchmark, series and machine name begins with
// the same long words; else names of the same lengths that share nothing.
Ref<DataSet> barsCorpus(int64_t runs, bool sharing) {
  const int64_t benches = runs / 98;
  // A name of `length` bytes that shares no beginning, ending or middle
  // with another: letters from a scramble of its number and kind.
  const auto unshared = [](int64_t number, int kind, size_t length) {
    std::string s;
    uint64_t x = static_cast<uint64_t>(number) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(kind) * 0xC2B2AE3D27D4EB4Full;
    while (s.size() < length) {
      x ^= x >> 29;
      x *= 0xBF58476D1CE4E5B9ull;
      x ^= x >> 32;
      s.push_back(static_cast<char>('a' + x % 26));
    }
    return s;
  };
  const auto name = [&](const std::string& shared, int64_t number, int kind) {
    const std::string whole = shared + std::to_string(number);
    return String::withCString((sharing ? whole : unshared(number, kind, whole.size())).c_str());
  };
  std::vector<Ref<String>> targets, benchNames;
  for (int t = 0; t < 7; ++t) targets.push_back(name("quorl_compiler_nightly_build_with_thin_lto_", t, 1));
  for (int64_t b = 0; b < benches; ++b) benchNames.push_back(name("matrix_multiplication_blocked_tiles_kernel_", b, 2));
  const Ref<String> levels[2] = {String::withCString("O2"), String::withCString("O3")};
  auto data = make<DataSet>();
  auto list = make<Array>();
  for (int m = 0; m < 7; ++m) {
    auto c = make<Contribution>();
    c->machine->cpu = name("AMD EPYC 7763 64-Core Processor in the lab cluster west rack ", m, 3);
    for (int64_t b = 0; b < benches; ++b)
      for (int t = 0; t < 7; ++t)
        for (int l = 0; l < 2; ++l)
          c->runs->add(newRun(benchNames[static_cast<size_t>(b)], targets[static_cast<size_t>(t)], levels[l],
                              1000 + (b * 97 + t * 31 + l * 7 + m * 3) % 9000));
    list->add(c);
  }
  data->replace(list);
  return data;
}

void BM_NamesBarsFirstDraw(benchmark::State& state) {
  const Ref<DataSet> sharingData = barsCorpus(state.range(0), true), peerData = barsCorpus(state.range(0), false);
  perf::PairTimer timer;
  perf::DiscardingGraphics g;
  uint32_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // Fresh views: their labels are made in the draw.
      NamesChart sharing(sharingData, 0), peer(peerData, 0);
      sharing.view->shownH = peer.view->shownH = -1;
      rows = sharing.view->rows->count();
      state.ResumeTiming();
      timer.run([&] { sharing.view->drawRect(g, UXRect(0, 0, 1280, 32767)); },
                [&] { peer.view->drawRect(g, UXRect(0, 0, 1280, 32767)); });
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  // Our speed over the peer's, as every ratio: at least 0.5 is within 2x.
  state.counters["ratio"] = timer.secondSeconds / timer.firstSeconds;
  state.counters["cpu_ratio"] = timer.secondCpuSeconds / timer.firstCpuSeconds;
}

void BM_NamesHeatMapFirstDraw(benchmark::State& state) {
  const std::string& text = perfcorpus::corpusText(perfcorpus::Shape::Current);
  auto data = make<DataSet>();
  data->replace(Contribution::loadText(String::withBytes(text.data(), static_cast<uint32_t>(text.size())),
                                       String::withCString("corpus")));
  perf::DiscardingGraphics g;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // A fresh view: its names are made in the draw.
      NamesChart chart(data, 2);
      chart.view->shownH = -1;
      state.ResumeTiming();
      chart.view->drawRect(g, UXRect(0, 0, 1280, 32767));
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

const bool registered = [] {
  const char* large = std::getenv("QUORL_PERF_LARGE");
  const bool withLarge = large && std::string(large) == "1";
  std::vector<int64_t> steps = {4096, kMachinesArg + 1000};
  if (withLarge) steps.insert(steps.begin() + 1, 16384), steps.push_back(kMachinesArg + 4000);
  for (const int64_t n : steps) {
    benchmark::RegisterBenchmark("Names/heatMapSwitch", BM_NamesHeatMapSwitch)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Names/heatMapMetric", BM_NamesHeatMapMetric)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Names/heatMapResize", BM_NamesHeatMapResize)->Arg(n)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Names/barsFirstDraw", BM_NamesBarsFirstDraw)
      ->Arg(686)
      ->Arg(6860)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Names/heatMapFirstDraw", BM_NamesHeatMapFirstDraw)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
