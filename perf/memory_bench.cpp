// Loading a corpus file in a fresh process: its peak memory and its speed,
// against RapidJSON's and nlohmann-json's parse of the same file, each in a
// fresh process of its own.
//
// A fresh process pays for every page it touches for the first time, so the
// speed of a first load depends on how much memory it touches: this is what
// a user waits for when the program opens a corpus. Each measurement runs
// this executable again as a child (`--load-child NAME FILE`), which reads
// the file, loads it, and prints its peak resident size and the seconds
// from the first read to the loaded result.
//
// Targets: our peak at most 3x the file; our speed at least half of
// RapidJSON's parse in the same conditions.
//
// BM_HostileOpen opens files of the shapes that cost most per byte (empty
// objects, empty arrays, one-digit numbers, deep nesting, run.py results
// files of entries alone, a corpus publishing such files) and the user-size
// corpus the way the program does (Controller::loadFile, with or without
// its window, or Controller::mergeCorpus for a download), each in a fresh
// process, and gives the peak over the file's size and over the budget of
// opening it, the time, and whether it opened.
// Target: every shape opened or refused, its peak within the budget
// (Controller::readingBudget: 10x the file, and what 100,000 of the
// costliest runs take); the corpus opened with its peak under 3x.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <string>
#include <unistd.h>

#include "CorpusShape.h"
#include "app/Controller.h"
#include "bench/ResultModel.h"
#include "foundation/Array.h"
#include "foundation/Files.h"
#include "foundation/JSON.h"
#include "foundation/String.h"
#include "ux/core/UXApplication.h"
#include "ux/headless/UXHeadlessDriver.h"

using namespace quorl;

namespace {

// The peers' read: the file's size, then its bytes into a string of that size.
std::string readWhole(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string text(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

struct ChildResult {
  std::string firstLine;  // an opening child's status line
  double peakBytes = 0;
  double seconds = 0;
  bool ok = false;
};

ChildResult runChild(const char* name, const std::string& file) {
  ChildResult result;
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return result;
  std::string command = std::string(self) + " --load-child " + name + " " + file;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  // The figures are the last line; an opening child prints its status first.
  char line[4096];
  std::string last;
  while (std::fgets(line, sizeof line, pipe)) {
    if (result.firstLine.empty()) result.firstLine = line;
    last = line;
  }
  double peak = 0, seconds = 0;
  result.ok = std::sscanf(last.c_str(), "%lf %lf", &peak, &seconds) == 2;
  result.ok = pclose(pipe) == 0 && result.ok;
  result.peakBytes = peak;
  result.seconds = seconds;
  return result;
}

const std::string& corpusFile(perfcorpus::Shape shape) {
  static std::string paths[2];
  std::string& path = paths[static_cast<int>(shape)];
  if (path.empty()) {
    path = "/tmp/quorl-perf-corpus-" + std::to_string(getpid()) + "-" + perfcorpus::shapeInfo(shape).name + ".json";
    std::ofstream(path, std::ios::binary) << perfcorpus::corpusText(shape);
  }
  return path;
}

// Arg: the shape. Every iteration starts one child for each of the three.
void BM_FreshLoad(benchmark::State& state) {
  const perfcorpus::Shape shape = perfcorpus::shapeOf(state.range(0));
  const std::string& file = corpusFile(shape);
  const double size = static_cast<double>(perfcorpus::corpusText(shape).size());
  ChildResult ours, rapid, nlohmann;
  for (auto _ : state) {
    ours = runChild("quorl", file);
    rapid = runChild("rapidjson", file);
    nlohmann = runChild("nlohmann", file);
    if (!ours.ok || !rapid.ok || !nlohmann.ok) {
      state.SkipWithError("a child load failed");
      break;
    }
    state.SetIterationTime(ours.seconds);
  }
  state.SetLabel(perfcorpus::shapeInfo(shape).name);
  state.counters["file_MB"] = size / 1e6;
  state.counters["quorl_peak_x"] = ours.peakBytes / size;
  state.counters["rapidjson_peak_x"] = rapid.peakBytes / size;
  state.counters["nlohmann_peak_x"] = nlohmann.peakBytes / size;
  state.counters["quorl_MBps"] = size / 1e6 / ours.seconds;
  state.counters["rapidjson_MBps"] = size / 1e6 / rapid.seconds;
  state.counters["ratio"] = rapid.seconds / ours.seconds;  // our speed over RapidJSON's
}
BENCHMARK(BM_FreshLoad)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The hostile shapes: 0 to 3 about 10 MB each of one array of many tiny
// elements; 4 the user-size corpus; 5 to 7 run.py results files of entries
// only (each entry a run) of 10, 1.6 and 12.5 MB; 8 a corpus of 12.5 MB whose
// "published" list holds run.py results files of 700 KB; 9 a run.py file of
// as many short entries as any document holds runs (100,000, 800 KB), which
// opens; 10 and 11 a trimmed export of 150,000 runs of a benchmark, a target
// and a best time (7.5 MB), the runs sharing their names (15,000 benchmarks
// of 10 targets) or each with names of its own, which open. The shapes 6 to
// 8 are those that opened before runs were charged to the budget, each
// taking 20 times its budget or more.
const char* const kHostileNames[] = {
    "empty-objects",        "empty-arrays",          "one-digit-numbers",       "deep-nesting",
    "user-size-corpus",     "run-py-entries",        "run-py-numbers-1.6MB",    "run-py-numbers-12.5MB",
    "published-run-py-12.5MB", "run-py-numbers-100k", "trimmed-150k",   "trimmed-150k-own-names"};
constexpr int kHostileShapes = sizeof kHostileNames / sizeof kHostileNames[0];

// A run.py results file of about `bytes` made of entries alone, 17,576
// languages of three letters to a benchmark: short entries of 8 bytes
// ("abc":1) or long ones of 27, as run.py writes for two architectures
// ("abc":0.00012345678 and "abc_x86_64":...).
std::string runPyNumbers(size_t bytes, bool longEntries, size_t entries = SIZE_MAX) {
  std::string text = R"({"version":"v1","platform":"arm64","raw":{)";
  for (uint32_t bench = 0; text.size() < bytes && entries > 0; ++bench) {
    text += (bench ? ",\"b" : "\"b") + std::to_string(bench) + "\":{\"O2\":{";
    for (uint32_t i = 0; i < 26 * 26 * 26 && text.size() < bytes && entries > 0; ++i, --entries) {
      const char name[4] = {char('a' + i / 676), char('a' + i / 26 % 26), char('a' + i % 26), 0};
      text += std::string(i ? "," : "") + '"' + name;
      text += longEntries ? (i % 2 ? "_x86_64\":0.00012345678" : "\":0.000123456789") : "\":1";
    }
    text += "}}";
  }
  return text + "}}";
}

std::string hostileText(int shape) {
  switch (shape) {
    case 4:
      return perfcorpus::corpusText(perfcorpus::Shape::UserSize);
    case 5: {  // a run.py results file: every entry a run
      std::string text = R"({"raw":{"b":{"O2":{)";
      for (uint32_t i = 0; text.size() < 10'000'000; ++i) text += (i ? ",\"c" : "\"c") + std::to_string(i) + "\":1";
      return text + "}}}}";
    }
    case 6:
      return runPyNumbers(1'600'000, false);
    case 7:
      return runPyNumbers(12'500'000, true);
    case 9:
      return runPyNumbers(SIZE_MAX, false, Controller::kRunsEveryDocumentHolds);
    case 10:
    case 11: {
      std::string text = R"({"schema":"quorl-bench/1","runs":[)";
      for (uint32_t i = 0; i < 150000; ++i) {
        const uint32_t bench = shape == 10 ? i / 10 : i, target = shape == 10 ? i % 10 : i;
        text += (i ? R"(,{"benchmark":"b)" : R"({"benchmark":"b)") + std::to_string(bench) + R"(","target":"t)" +
                std::to_string(target) + R"(","best_us":)" + std::to_string(i * 7919 % 1000 + 1) + "}";
      }
      return text + "]}";
    }
    case 8: {
      const std::string member = runPyNumbers(700'000, false);
      std::string text = R"({"contributions":[],"published":[)";
      while (text.size() + member.size() < 12'500'000) text += (text.back() == '[' ? "" : ",") + member;
      return text + "]}";
    }
    default:
      break;
  }
  constexpr size_t kBytes = 10'000'000;
  std::string deep = std::string(JSON::kMaxDepth - 1, '[') + std::string(JSON::kMaxDepth - 1, ']');
  const std::string element = shape == 0 ? "{}" : shape == 1 ? "[]" : shape == 2 ? "1" : deep;
  std::string text = "[";
  text.reserve(kBytes + element.size() + 2);
  while (text.size() < kBytes) {
    if (text.size() > 1) text += ',';
    text += element;
  }
  return text + ']';
}

const std::string& hostileFile(int shape) {
  static std::string paths[kHostileShapes];
  std::string& path = paths[shape];
  if (path.empty()) {
    path = "/tmp/quorl-perf-hostile-" + std::to_string(getpid()) + "-" + kHostileNames[shape] + ".json";
    std::ofstream(path, std::ios::binary) << hostileText(shape);
  }
  return path;
}

// How the child reads the file: 0 opened by a controller without a window,
// 1 opened into the main window as the program does (its views built),
// 2 downloaded into the main window (the file's text given to mergeCorpus
// as a reply body is).
const char* const kHowNames[] = {"open", "window", "download"};

// The peak of a child that reads a file of two bytes the same way: the
// process itself, which no budget counts.
double baseline(int how) {
  static double peaks[3] = {};
  if (peaks[how] == 0) {
    const std::string path = "/tmp/quorl-perf-hostile-" + std::to_string(getpid()) + "-empty.json";
    std::ofstream(path, std::ios::binary) << "{}";
    peaks[how] = runChild(kHowNames[how], path).peakBytes;
    std::remove(path.c_str());
  }
  return peaks[how];
}

// Args: the shape (kHostileNames), how (kHowNames). One fresh process an
// iteration. Counters: the file's size, the peak over the file, and what
// reading it took (the peak less the process's own, `base_MB`) over the
// budget that reading it allows (Controller::readingBudget); whether it
// opened. The time is the child's, from the first read.
void BM_HostileOpen(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  const int how = static_cast<int>(state.range(1));
  const double base = baseline(how);
  const std::string& file = hostileFile(shape);
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const double size = static_cast<double>(in.tellg());
  ChildResult ours;
  for (auto _ : state) {
    ours = runChild(kHowNames[how], file);
    if (!ours.ok) {
      state.SkipWithError("the child ended without its figures");
      break;
    }
    state.SetIterationTime(ours.seconds);
  }
  const double budget = double(Controller::readingBudget(uint64_t(size)));
  state.SetLabel(std::string(kHostileNames[shape]) + " " + kHowNames[how]);
  state.counters["file_MB"] = size / 1e6;
  state.counters["peak_MB"] = ours.peakBytes / 1e6;
  state.counters["peak_x"] = ours.peakBytes / size;
  state.counters["budget_MB"] = budget / 1e6;
  state.counters["base_MB"] = base / 1e6;
  state.counters["taken_over_budget"] = (ours.peakBytes - base) / budget;
  state.counters["opened"] = ours.firstLine.rfind("Opened ", 0) == 0 || ours.firstLine.rfind("Downloaded ", 0) == 0;
}
BENCHMARK(BM_HostileOpen)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}})
    ->Args({4, 1})
    ->ArgsProduct({{6, 7, 8}, {0, 1, 2}})
    ->ArgsProduct({{9}, {1, 2}})
    ->ArgsProduct({{10, 11}, {1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The child: loads FILE the way NAME does, prints "peak-bytes seconds".
// Answers -1 when the command line is not a child's.
int perfChildMain(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "--load-child") != 0) return -1;
  const char* name = argv[2];
  const char* path = argv[3];
  auto start = std::chrono::steady_clock::now();
  size_t loaded = 0;
  if (std::strcmp(name, "quorl") == 0) {
    Ref<String> text = Files::readText(String::withCString(path));
    if (!text) return 1;
    Ref<Array> list = Contribution::loadText(text, String::withCString(path));
    loaded = list->count();
    benchmark::DoNotOptimize(list);
  } else if (std::strcmp(name, "open") == 0) {
    // As the program opens a file; refusing it with a message counts too.
    Ref<Controller> controller = make<Controller>();
    controller->loadFile(String::withCString(path));
    loaded = 1;
  } else if (std::strcmp(name, "window") == 0 || std::strcmp(name, "download") == 0) {
    // The same into the main window over the headless driver, its views
    // built; a download reads the file first, as the reply would arrive.
    gDriver = make<UXHeadlessDriver>();
    Ref<UXApplication> app = make<UXApplication>();
    Ref<Controller> controller = make<Controller>();
    app->delegate = controller;
    if (!app->boot()) return 1;
    controller->applicationDidStart(*app);
    start = std::chrono::steady_clock::now();
    if (name[0] == 'w') {
      controller->loadFile(String::withCString(path));
    } else {
      Ref<String> text = Files::readText(String::withCString(path));
      controller->mergeCorpus(text);
    }
    loaded = 1;
  } else if (std::strcmp(name, "rapidjson") == 0) {
    std::string text = readWhole(path);
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) return 1;
    loaded = document.MemberCount();
  } else if (std::strcmp(name, "nlohmann") == 0) {
    std::string text = readWhole(path);
    auto document = nlohmann::json::parse(text);
    loaded = document.size();
  } else {
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.0f %.6f\n", static_cast<double>(usage.ru_maxrss) * 1024.0, seconds);
  return loaded ? 0 : 1;
}
