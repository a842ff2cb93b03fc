// What a user waits for when a corpus opens: the first open into the
// main window, the bar charts' first draw in a fresh view, and the peak
// memory of a fresh process once the file is open, at 100,000 and
// 1,000,000 runs (CorpusShape's current shape, 200 and 2,000 machines;
// <machines> 0 is the user-size corpus of 100,000 runs, 320 machines, and
// -10 that shape ten times over, 1,000,000 runs of 3,200 machines, for the
// bars' first draw alone).
//
//   Open/first/<machines>        Controller::loadFile into a window standing
//                                over the headless driver: the read, the
//                                load, the rebuild and the window's first
//                                paint, a fresh window each time
//   Open/freshProcess/<machines> the same in a fresh process (the memory
//                                benchmark's `--load-child window`): its
//                                seconds, and its peak over the file's size
//                                (peak_x); `ratio` the budget of 3.5x the
//                                file over the peak, 1 or more within it
//   Open/barsFirstDraw/<machines>/<width>/<sight> the bar charts' first
//                                draw in a fresh chart view 1280, 834 or 800
//                                pixels wide, `sight` pixels of it in sight
//                                from the top (0: the whole 32,767-pixel
//                                frame); 834 by 534 is the program's own
//                                view at the default window
//                                (app/ControllerWindow.cpp); the rebuild
//                                untimed
//
// Targets, each against the build of 3e28af0 side by side
// (`bash perf/names_baseline.sh 3e28af0 '^Open/'`): the first open within
// 1.1x, the first draw within 2x; the peak at most 3.5x the file.
//
// This file uses nothing but calls that 3e28af0's tree has, so that the
// same file builds there (perf/names_baseline.sh copies it in).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "CorpusShape.h"
#include "DiscardingGraphics.h"
#include "Quiet.h"
#include "app/Controller.h"
#include "bench/ChartView.h"
#include "bench/Filter.h"
#include "bench/ResultModel.h"
#include "foundation/Array.h"
#include "foundation/String.h"
#include "ux/core/UXApplication.h"
#include "ux/core/UXViewTree.h"
#include "ux/headless/UXHeadlessDriver.h"

using namespace quorl;

namespace {

// The corpus's text: `machines` machines of the current shape, or the
// user-size corpus for 0, and -times of it for a negative number.
std::string corpusOf(int64_t machines) {
  if (machines < 0) return perfcorpus::userSizeText(int(-machines));
  return machines == 0 ? perfcorpus::corpusText(perfcorpus::Shape::UserSize) : perfcorpus::currentText(int(machines));
}

// The corpus as a file, written once a process and removed at its end.
const std::string& openFile(int64_t machines) {
  static std::string paths[4];
  std::string& path = paths[machines < 0 ? 3 : machines == 0 ? 0 : machines > perfcorpus::kMachines ? 2 : 1];
  if (path.empty()) {
    path = "/tmp/quorl-open-bench-" + std::to_string(getpid()) + "-" + std::to_string(machines) + ".json";
    std::ofstream(path, std::ios::binary) << corpusOf(machines);
    static const bool removed = [] {
      return std::atexit([] {
        for (const std::string& p : paths)
          if (!p.empty()) std::remove(p.c_str());
      }) == 0;
    }();
    (void)removed;
  }
  return path;
}

// A controller with its main window over the headless driver.
struct Window {
  Ref<UXApplication> app;
  Ref<Controller> controller;
  Window() {
    if (!gDriver) gDriver = make<UXHeadlessDriver>();
    app = make<UXApplication>();
    controller = make<Controller>();
    app->delegate = controller;
    perf::Quiet quiet;
    app->boot();
    controller->applicationDidStart(*app);
  }
  ~Window() {
    app->delegate.reset();
    controller.reset();
    app.reset();
  }
};

void BM_OpenFirst(benchmark::State& state) {
  const Ref<String> path = String::withCString(openFile(state.range(0)).c_str());
  uint32_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto window = std::make_unique<Window>();
      perf::Quiet quiet;
      state.ResumeTiming();
      window->controller->loadFile(path);
      state.PauseTiming();
      rows = window->controller->rows->count();
    }
    state.ResumeTiming();
  }
  if (rows < 100000) state.SkipWithError("the corpus did not open whole");
  state.counters["rows"] = rows;
}

// The child prints its peak resident bytes and its seconds from the open's
// start (the window standing) to the paint after it.
void BM_OpenFreshProcess(benchmark::State& state) {
  const std::string& file = openFile(state.range(0));
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    state.SkipWithError("no path to this executable");
    return;
  }
  const std::string command = std::string(self) + " --load-child window " + file;
  double peak = 0, seconds = 0;
  bool ok = true;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    char line[4096];
    std::string last;
    while (pipe && std::fgets(line, sizeof line, pipe)) last = line;
    ok = pipe && pclose(pipe) == 0 && std::sscanf(last.c_str(), "%lf %lf", &peak, &seconds) == 2 && ok;
    state.SetIterationTime(seconds);
  }
  if (!ok) state.SkipWithError("a child ended without its figures");
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const double size = double(in.tellg());
  state.counters["file_MB"] = size / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_x"] = peak / size;
  state.counters["ratio"] = peak > 0 ? 3.5 * size / peak : 0;  // the budget, 3.5x the file, over the peak
}

void BM_OpenBarsFirstDraw(benchmark::State& state) {
  const std::string text = corpusOf(state.range(0));
  auto data = make<DataSet>();
  data->replace(Contribution::loadText(String::withBytes(text.data(), uint32_t(text.size())),
                                       String::withCString("corpus")));
  if (!gDriver) gDriver = make<UXHeadlessDriver>();
  const auto width = int16_t(state.range(1));
  const auto sight = int32_t(state.range(2));
  const int16_t height = sight > 0 ? int16_t(sight) : int16_t(32767);
  perf::DiscardingGraphics g;
  uint32_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // A fresh view: its labels are made in the draw.
      auto tree = make<UXViewTree>();
      auto view = make<ChartView>();
      view->attachTo(tree, UXRect(0, 0, width, 32767));
      if (sight > 0) {
        // Its scroll view at the top: the width and `sight` pixels in sight.
        view->shownW = width;
        view->shownH = sight;
      }
      view->dataSet = data;
      view->filter = make<Filter>();
      view->rebuild();
      rows = view->rows->count();
      state.ResumeTiming();
      view->drawRect(g, UXRect(0, 0, width, height));
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

const bool registered = [] {
  for (const int64_t machines : {int64_t(perfcorpus::kMachines), int64_t(0), int64_t(perfcorpus::kMachines) * 10,
                                 int64_t(-10)}) {
    const bool large = machines > perfcorpus::kMachines || machines < 0;
    // The user-size shape ten times over, 365 MB, is past what an open
    // reads in either tree: its bars alone, from the data set.
    if (machines >= 0) {
      benchmark::RegisterBenchmark("Open/first", BM_OpenFirst)
          ->Arg(machines)
          ->Iterations(large ? 2 : 5)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("Open/freshProcess", BM_OpenFreshProcess)
          ->Arg(machines)
          ->Iterations(large ? 1 : 3)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Open/barsFirstDraw", BM_OpenBarsFirstDraw)
        ->ArgsProduct({{machines}, {1280, 800}, {0}})
        ->Args({machines, 834, 534})
        ->Iterations(large ? 3 : 10)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
