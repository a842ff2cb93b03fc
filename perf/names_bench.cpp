// What telling many names apart costs the chart view, as the user meets
// it: each figure a ratio measured in one run.
//
//   Names/open/<shape>/<n>          a file of the shape's names opened: the
//                                   document read (Contribution::loadText),
//                                   the bar charts rebuilt in a fresh chart
//                                   view, the height its scroll view asks
//                                   and the first draw of a window's
//                                   1280 x 800 pixels; with n and with 4n
//                                   names, alternating; counters small_ms,
//                                   large_ms and step, their ratio
//   Names/heatMapSwitch/<shape>/<n> the bar charts switched to the heat map
//                                   (the rebuild, the height and the first
//                                   draw), a fresh chart each time
//   Names/heatMapMetric/<shape>/<n> the metric changed on the heat map (the
//                                   same three steps), the names unchanged
//   Names/heatMapResize/<shape>/<n> the heat map's view made 40 pixels
//                                   wider, a width it has not had, its
//                                   height asked and what is in sight drawn
//     The shapes (namesCorpus): n benchmark names, two series each, one
//     machine, that
//       middleWord     share long ends (longer than the names column holds
//                      at any width timed) and part in a middle word of 2
//                      to 8 letters from {a, b, c, d}
//       beginnings     share a long beginning
//       endings        share a long ending
//     and n machines, two benchmarks each, a heat-map column a machine,
//     whose names
//       twoPlaces      differ in two places at once, neither alone telling
//                      them apart
//       oneMiddle      part in one middle place
//       models         are a few hundred CPU models, each with many GPUs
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
// and 20,000 machines run only with QUORL_PERF_LARGE=1 in the environment.
//
// This file uses nothing but the chart view's public calls, so that it
// builds in earlier trees as well (perf/names_baseline.sh).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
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

// The shapes of names that are hard to tell apart, each name k of n made
// by a fixed rule: benchmark names (one machine, two series each) or
// machines (a CPU and a GPU; two benchmarks each).
struct NamesShape {
  const char* name;
  bool machines;
};
constexpr NamesShape kShapes[] = {
    {"middleWord", false}, {"beginnings", false}, {"endings", false},
    {"twoPlaces", true},   {"oneMiddle", true},   {"models", true},
};

// Word k of the words of 2 to 8 letters from {a, b, c, d}, taken in a
// scrambled order that visits each once (7919 is prime to their count,
// 87,376 = 2^4 x 43 x 127).
std::string shortWord(int64_t k) {
  constexpr int64_t kWords = 87376;
  int64_t w = k * 7919 % kWords, length = 2;
  while (w >= (int64_t{1} << (2 * length))) w -= int64_t{1} << (2 * length), ++length;
  std::string word;
  for (int64_t c = 0; c < length; ++c, w >>= 2) word.push_back(static_cast<char>('a' + (w & 3)));
  return word;
}

// Benchmark name k of n.
std::string benchmarkName(const NamesShape& shape, int64_t k, int64_t n) {
  const std::string s = std::to_string(scrambled(k, n));
  if (shape.name == std::string_view("middleWord"))
    return "spectral_norm_power_iteration_with_double_precision_accumulators_and_blocked_tiles_kernel_" +
           shortWord(k) + "_fused_reductions_over_shared_memory_staging_with_vectorised_loads_and_stores";
  if (shape.name == std::string_view("beginnings"))
    return "matrix_multiplication_blocked_tiles_kernel_with_shared_memory_staging_and_vectorised_loads_" + s;
  return s + "_spectral_norm_power_iteration_with_double_precision_accumulators_and_fused_reductions";
}

// Machine k of m: its CPU and its GPU ("" for none).
std::pair<std::string, std::string> machineName(const NamesShape& shape, int64_t k, int64_t m) {
  const int64_t s = scrambled(k, m);
  if (shape.name == std::string_view("twoPlaces")) {
    // Node a in rack b, a square of them: each node number stands in many
    // racks, each rack holds many node numbers (k*7919 mod m visits each
    // k < m once, m being no multiple of 7919).
    int64_t side = 1;
    while (side * side < m) ++side;
    const int64_t at = k * 7919 % m;
    return {"AMD EPYC 7763 64-Core Processor node " + std::to_string(at % side) + " (lab cluster west, rack " +
                std::to_string(at / side) + ", slot 12)",
            ""};
  }
  if (shape.name == std::string_view("oneMiddle"))
    return {"AMD EPYC 7763 64-Core Processor node " + std::to_string(s) + " (lab cluster west, rack 7, slot 12)", ""};
  // A few hundred CPU models, each with many GPUs of a few makes.
  constexpr int64_t kModels = 300;
  const int64_t model = s % kModels, unit = s / kModels;
  static const char* const kCpus[] = {"AMD EPYC 7%03d 64-Core Processor", "Intel(R) Xeon(R) Gold 6%03d CPU @ 2.10GHz",
                                      "AMD Ryzen 9 7%03dX 16-Core Processor"};
  static const char* const kGpus[] = {"NVIDIA A100-SXM4-80GB unit %d", "AMD Instinct MI250X unit %d",
                                      "NVIDIA GeForce RTX 4090 unit %d"};
  char cpu[96], gpu[96];
  std::snprintf(cpu, sizeof cpu, kCpus[model % 3], static_cast<int>(model));
  std::snprintf(gpu, sizeof gpu, kGpus[unit % 3], static_cast<int>(unit));
  return {cpu, gpu};
}

// The shape's n names as a document of results, as a file holds them.
std::string namesDocument(const NamesShape& shape, int64_t n) {
  std::string doc = "{\"contributions\": [";
  const auto run = [&](const std::string& bench, const char* target, int64_t time) {
    return "{\"suite\": \"langs\", \"benchmark\": \"" + bench + "\", \"target\": \"" + target +
           "\", \"device\": \"cpu\", \"opt\": \"O2\", \"arch\": \"x86_64\", \"samples_us\": [" +
           std::to_string(time) + ", " + std::to_string(time + 17) + "]}";
  };
  const auto contribution = [&](int64_t id, const std::string& cpu, const std::string& gpu) {
    std::string c = "{\"schema\": \"quorl-bench/1\", \"id\": \"names-" + std::to_string(id) +
                    "\", \"machine\": {\"os\": \"Linux\", \"arch\": \"x86_64\", \"cpu\": \"" + cpu + "\"";
    if (!gpu.empty()) c += ", \"gpu\": \"" + gpu + "\"";
    return c + "}, \"runs\": [";
  };
  if (!shape.machines) {
    doc += contribution(0, "AMD EPYC 7763 64-Core Processor", "");
    for (int64_t k = 0; k < n; ++k) {
      const std::string bench = benchmarkName(shape, k, n);
      doc += (k ? ", " : "") + run(bench, "quorl", 1000 + k * 31 % 5000) + ", " + run(bench, "cpp", 1017 + k * 31 % 5000);
    }
    return doc + "]}]}";
  }
  for (int64_t k = 0; k < n; ++k) {
    const auto [cpu, gpu] = machineName(shape, k, n);
    doc += (k ? ", " : "") + contribution(k, cpu, gpu) + run("nbody", "quorl", 1000 + k * 13 % 7000) + ", " +
           run("fannkuch", "quorl", 1005 + k * 13 % 7000) + "]}";
  }
  return doc + "]}";
}

Ref<DataSet> opened(const std::string& document) {
  auto data = make<DataSet>();
  data->replace(Contribution::loadText(String::withBytes(document.data(), static_cast<uint32_t>(document.size())),
                                       String::withCString("names.json")));
  return data;
}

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

// The shape's documents of n and of 4n names, made once for every
// benchmark of the shape, and the data sets opened from them.
struct ShapeCorpus {
  std::string small, large;
  Ref<DataSet> smallData, largeData;
};
const ShapeCorpus& corpusOf(const NamesShape& shape, int64_t n) {
  static std::map<std::pair<std::string, int64_t>, ShapeCorpus> made;
  ShapeCorpus& c = made[{shape.name, n}];
  if (!c.smallData) {
    c.small = namesDocument(shape, n);
    c.large = namesDocument(shape, 4 * n);
    c.smallData = opened(c.small);
    c.largeData = opened(c.large);
  }
  return c;
}

// The open of a file of n names against one of 4n: the document read, the
// bar charts built in a fresh view and drawn as a window first shows them.
void namesOpen(benchmark::State& state, const NamesShape& shape) {
  const ShapeCorpus& c = corpusOf(shape, state.range(0));
  perf::PairTimer timer;
  const auto open = [](const std::string& document) {
    NamesChart chart(opened(document), 0);
    benchmark::DoNotOptimize(chart.view->height());
    perf::DiscardingGraphics g;
    chart.view->drawRect(g, UXRect(0, 0, 1280, 800));
  };
  for (auto _ : state) timer.run([&] { open(c.small); }, [&] { open(c.large); });
  reportStep(state, timer);
}

void namesHeatMapSwitch(benchmark::State& state, const NamesShape& shape) {
  const ShapeCorpus& c = corpusOf(shape, state.range(0));
  perf::PairTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    NamesChart a(c.smallData, 0), b(c.largeData, 0);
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

// One step timed on the chart of n names against the same on 4n, both
// made and drawn once first in `mode`; `next` readies each round's step.
template <class Next, class Step>
void timeSteps(benchmark::State& state, const NamesShape& shape, int32_t mode, const Next& next, const Step& step) {
  const ShapeCorpus& c = corpusOf(shape, state.range(0));
  NamesChart a(c.smallData, mode), b(c.largeData, mode);
  a.rebuildAndDraw();
  b.rebuildAndDraw();
  perf::PairTimer timer;
  for (auto _ : state) {
    next();
    timer.run([&] { step(a); }, [&] { step(b); });
  }
  reportStep(state, timer);
}

void namesHeatMapMetric(benchmark::State& state, const NamesShape& shape) {
  timeSteps(state, shape, 2, [] {}, [](NamesChart& c) {
    c.view->metric ^= 1;
    c.rebuildAndDraw();
  });
}

// A resize step to a width the chart has not had: its names and headings
// made at the new rooms. The heat map of many machines is wider than any
// window at every width: their resize is timed on the bar charts.
void namesResize(benchmark::State& state, const NamesShape& shape, int32_t mode) {
  int32_t width = 1400;
  timeSteps(
      state, shape, mode, [&] { width = width >= 3000 ? 1400 : width + 40; },  // every room new while ShortForms keeps four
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
  for (const NamesShape& shape : kShapes) {
    std::vector<int64_t> steps = {shape.machines ? 1250 : 4096};
    if (withLarge) steps.push_back(steps.front() * 4);
    const std::string s = shape.name;
    for (const int64_t n : steps) {
      const auto add = [&](const std::string& name, auto&& f) {
        benchmark::RegisterBenchmark(("Names/" + name + "/" + s).c_str(), f)->Arg(n)->Unit(benchmark::kMillisecond);
      };
      add("open", [&shape](benchmark::State& st) { namesOpen(st, shape); });
      add("heatMapSwitch", [&shape](benchmark::State& st) { namesHeatMapSwitch(st, shape); });
      add("heatMapMetric", [&shape](benchmark::State& st) { namesHeatMapMetric(st, shape); });
      add("resize", [&shape](benchmark::State& st) { namesResize(st, shape, shape.machines ? 0 : 2); });
    }
  }
  benchmark::RegisterBenchmark("Names/barsFirstDraw", BM_NamesBarsFirstDraw)
      ->Arg(686)
      ->Arg(6860)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Names/heatMapFirstDraw", BM_NamesHeatMapFirstDraw)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
