// run.py and par results documents.
#include <gtest/gtest.h>

#include <new>

#include "BenchTestSupport.h"
#include "Rounds.h"
#include "foundation/JSON.h"
#include "foundation/Pool.h"

using namespace quorl;
using namespace quorl::benchtest;

namespace {

// "benchmark/target/device/opt/arch=best" per run, joined by " ", with
// "+first" for a first time and "#N" for N samples other than one.
std::string runsOf(const Ref<Contribution>& c) {
  // Runs are read by index through runAt, so the text follows the contribution's own run order; a
  // contribution with no runs gives an empty string, as the last par case expects.
  std::string out;
  for (uint32_t i = 0; i < c->runs->count(); ++i) {
    auto r = runAt(c, i);
    if (!out.empty()) out += " ";
    out += str(r->benchmark) + "/" + str(r->target) + "/" + str(r->device) + "/" + str(r->opt) + "/" +
           str(r->arch) + "=" + std::to_string(r->best_us);
    // A first time of zero is left out, so run.py runs, which carry none, show no "+"; a par
    // device with first_us 67000 shows "=66500+67000".
    if (r->first_us) out += "+" + std::to_string(r->first_us);
    // Exactly one sample prints nothing, so "#0" marks a run kept without a best time and without
    // its sample, as in the par cases' "p=0#0".
    if (r->samples->count() != 1) out += "#" + std::to_string(r->samples->count());
  }
  return out;
}

// Casts the whole parsed document to a Map, the form that LooksPar hands to looksPar.
Ref<Map> parse(const char* json) { return cast<Map>(JSON::parse(S(json))); }

}  // namespace

// One run.py document becomes one contribution per architecture: keys ending in "_x86_64" go to an
// x86_64 contribution and the rest to the platform's, with seconds turned into microseconds (1.2 s
// gives 1200000).
TEST(RunPyResults, SplitsByArchitecture) {
  auto list = load(
      R"({"version":"v0.74","platform":"arm64","repeats":5,"net":{"int_accum":{"O3":{"quorl":1.2,"cpp":1.3,"cpp_x86_64":0.9}}}})");
  ASSERT_EQ(list->count(), 2u);
  // The platform's contribution is first here because its key "quorl" comes before "cpp_x86_64";
  // the NetRawAndDefaults case on first appearance shows the opposite order.
  auto arm = contributionAt(list, 0), x86 = contributionAt(list, 1);
  EXPECT_EQ(str(arm->id), "v0.74 arm64");
  EXPECT_EQ(str(x86->id), "v0.74 x86_64");
  EXPECT_EQ(runsOf(arm), "int_accum/quorl/cpu/O3/arm64=1200000 int_accum/cpp/cpu/O3/arm64=1300000");
  EXPECT_EQ(runsOf(x86), "int_accum/cpp/cpu/O3/x86_64=900000");
  // Two arm64 runs plus one x86_64 run: totalRuns counts across every contribution of the list.
  EXPECT_EQ(totalRuns(list), 3u);
  for (auto c : {arm, x86}) {
    EXPECT_EQ(str(c->schema), "run.py");
    EXPECT_EQ(c->collected, nullptr);
    EXPECT_EQ(c->repeats, 5);
    // A run.py file carries no machine data, so the version text fills the os field and the
    // architecture fills both arch and cpu.
    EXPECT_EQ(str(c->machine->os), "v0.74");
    EXPECT_EQ(str(c->machine->arch), str(c->machine->cpu));
    EXPECT_EQ(c->machine->gpu, nullptr);
    EXPECT_EQ(c->toolchains->count(), 0u);
  }
  EXPECT_EQ(str(x86->machine->cpu), "x86_64");
  auto run = runAt(arm, 1);
  EXPECT_EQ(str(run->suite), "langs");
  // Parameters name the language, then the optimisation level, then the architecture, with the
  // suffix already cut from the language.
  EXPECT_EQ(paramText(run->params), "lang=cpp,opt=O3,arch=arm64");
  EXPECT_EQ(paramText(runAt(x86, 0)->params), "lang=cpp,opt=O3,arch=x86_64");
  // run.py results carry neither a checksum nor a first time, so both stay empty or zero.
  EXPECT_EQ(str(run->checksum), "");
  EXPECT_EQ(run->first_us, 0);
  ASSERT_EQ(run->samples->count(), 1u);
  // The one sample is the best time itself, so the mean equals it and the deviation is zero.
  EXPECT_EQ(cast<Number>(run->samples->get(0))->integerValue(), 1300000);
  EXPECT_EQ(run->mean, 1300000);
  EXPECT_EQ(run->stddev, 0);
}

// Every reader spends from the document's one budget at least what the pool
// gives it, less than twice that, before it makes it: the exact amount is
// enough, a byte less refuses; a run of a run.py number spends a share more.
TEST(LoadBudget, EveryReaderSpendsWhatItMakes) {
  // Builds a document of count elements: the opening text, each element with a comma before all
  // but the first, then close. Every '#' becomes the element's index, so element 3 of runPy reads
  // "c3":1.5,"c3_x86_64":2.
  const auto list = [](std::string text, const std::string& element, int count, const char* close) {
    for (int i = 0; i < count; ++i) {  // "#" in an element is its number
      std::string e = (i ? "," : "") + element;
      // Each '#' is replaced in turn, not only the first, because the run.py element holds two.
      for (size_t at; (at = e.find('#')) != std::string::npos;) e.replace(at, 1, std::to_string(i));
      text += e;
    }
    return text + close;
  };
  // The pool's count needs many objects to be measured against; the sanitized build, which has none, checks
  // the budget's exact amount on a tenth of them.
  const int n = test::rounds(12000);
  // Expected run counts: each run.py element makes two runs, one per architecture, so n elements
  // give 2n; the larger cases give 4n.
  const uint32_t n2 = uint32_t(2 * n), n4 = uint32_t(4 * n);
  // Two distinct keys per element under one benchmark and level: "cN" stays on arm64 and
  // "cN_x86_64" moves to x86_64, each a run made of a run.py number.
  const std::string runPy = list(R"({"platform":"arm64","raw":{"b":{"O2":{)", R"("c#":1.5,"c#_x86_64":2)", n, "}}}}");
  const struct {
    const char* name;
    std::string text;
    uint32_t runs;
    uint32_t perObjectShares;  // runs made of run.py numbers
  } cases[] = {
      {"run.py entries", runPy, n2, n2},
      {"par devices", list(R"({"b":{"mac":{"checksum":"x",)", R"("d#":{"best_us":5})", 2 * n, "}}}"), n2, 0},
      {"contribution runs", list(R"({"schema":"quorl-bench/1","runs":[)", R"({"best_us":#})", 4 * n, "]}"), n4, 0},
      {"empty contributions", list("[", "{}", 4 * n, "]"), 0, 0},
      {"published run.py files", R"({"contributions":[],"published":[)" + runPy + "," + runPy + "]}", n4, n4},
  };
  // The per-object share charged in every case; the cases differ only in how many shares their
  // runs take.
  constexpr uint32_t kShare = 100;
  for (const auto& k : cases) {
    Ref<Object> document = JSON::parse(S(k.text.c_str()));
    // No limit, so this first load only measures what the document spends.
    JSON::Budget budget{UINT64_MAX, kShare};
    // Trimmed just before the pool's count is read, so the difference after the load reflects what
    // the load itself maps.
    pool::trim();
    const size_t before = pool::stats().mappedBytes;
    Ref<Array> loaded = Contribution::loadObject(document, S("f"), &budget);
    const double made = double(pool::stats().mappedBytes - before);
    EXPECT_EQ(totalRuns(loaded), k.runs) << k.name;
    if (before) {  // the pool's own count: none in sanitized builds
      EXPECT_GE(double(budget.spent), made) << k.name;
      EXPECT_LT(double(budget.spent), 2 * made) << k.name;
    }
    // A default Budget charges no per-object share, so the gap between the two loads is exactly
    // the shares.
    JSON::Budget noShare;
    Contribution::loadObject(document, S("f"), &noShare);
    // For "run.py entries" that is 2n shares of 100 bytes; the par, contribution and empty cases
    // take none, since their runs are not made of run.py numbers.
    EXPECT_EQ(budget.spent - noShare.spent, uint64_t(k.perObjectShares) * kShare) << k.name;
    // A limit equal to what was spent is enough, and the load spends that same amount again, so
    // spending does not depend on the limit.
    JSON::Budget exact{budget.spent, kShare};
    EXPECT_EQ(totalRuns(Contribution::loadObject(document, S("f"), &exact)), k.runs) << k.name;
    EXPECT_EQ(exact.spent, budget.spent) << k.name;
    // One byte below that amount the load is refused with std::bad_alloc rather than returning a
    // shorter list.
    JSON::Budget tooSmall{budget.spent - 1, kShare};
    EXPECT_THROW(Contribution::loadObject(document, S("f"), &tooSmall), std::bad_alloc) << k.name;
    // Runs spend from what is set aside for them; the rest only what its contributions take.
    JSON::Budget aside{UINT64_MAX, kShare, 0, UINT64_MAX};
    // The number of contributions returned; with runs set aside, each is charged
    // kContributionBytes and nothing more.
    const uint64_t sets = Contribution::loadObject(document, S("f"), &aside)->count();
    EXPECT_EQ(aside.spent, sets * Contribution::kContributionBytes) << k.name;
    // Setting runs aside moves spending into runsSpent without changing the total: main plus runs
    // equals the share-free spend plus the shares.
    EXPECT_EQ(aside.spent + aside.runsSpent, noShare.spent + uint64_t(k.perObjectShares) * kShare) << k.name;
  }
}

// run.py seconds become whole microseconds rounded to nearest: 0.0000004 s is 0.4 us and gives 0,
// 0.0000005 s gives 1. Negative, overflowing and overlong times are left out; values that are not
// numbers make no contribution at all.
TEST(RunPyResults, SecondsToMicroseconds) {
  // An impossible time is the run's only one: the run is left out and
  // counted, its result set stays.
  enum Made { none, run, leftOut };
  struct Case {
    const char* seconds;
    Made made;
    int64_t us;
  } cases[] = {
      {"0.0000004", run, 0},   {"0.0000005", run, 1},   {"2", run, 2000000},     {"1.2", run, 1200000},
      {"0", run, 0},           {"-0.0", run, 0},        {"-0.0000004", leftOut, 0}, {"-1", leftOut, 0},
      {"1e300", leftOut, 0},   {"1e400", leftOut, 0},   {"-1e300", leftOut, 0},
      {"9007199254.740992", run, 9007199254740992},  // 2^53 us, the longest time
      {"9007199254.741", leftOut, 0}, {"9223372036854", leftOut, 0}, {"true", none, 0}, {"false", none, 0},
      {"\"1\"", none, 0},      {"null", none, 0},       {"{}", none, 0},
  };
  for (const auto& c : cases) {
    // Puts the value as the only language of one benchmark and level, so the document holds one
    // candidate run.
    std::string json = std::string(R"({"platform":"p","net":{"b":{"O3":{"quorl":)") + c.seconds + "}}}}";
    auto list = load(json.c_str());
    SCOPED_TRACE(c.seconds);
    if (c.made == none) {
      EXPECT_EQ(list->count(), 0u);
      continue;
    }
    ASSERT_EQ(list->count(), 1u);
    Ref<Contribution> contribution = contributionAt(list, 0);
    // A run.py time left out counts as a run without time, never as an impossible time; only the
    // par cases below fill impossibleTimes.
    EXPECT_EQ(contribution->runsWithoutTime, c.made == leftOut ? 1u : 0u);
    EXPECT_EQ(contribution->impossibleTimes, 0u);
    ASSERT_EQ(contribution->runs->count(), c.made == run ? 1u : 0u);
    if (c.made == run) EXPECT_EQ(runAt(contribution, 0)->best_us, c.us);
  }
}

// Which results map a run.py file uses, and the defaults when platform or version are missing or
// of other types.
TEST(RunPyResults, NetRawAndDefaults) {
  struct Case {
    const char* name;
    const char* json;
    const char* ids;   // contribution ids joined by ","
    const char* runs;  // runsOf each contribution joined by " | "
  } cases[] = {
      {"net preferred", R"({"version":"v","platform":"p","net":{"a":{"O3":{"quorl":1}}},"raw":{"b":{"O3":{"quorl":2}}}})",
       "v p", "a/quorl/cpu/O3/p=1000000"},
      {"raw when net is an array", R"({"platform":"p","net":[1],"raw":{"b":{"O3":{"quorl":2}}}})", "p",
       "b/quorl/cpu/O3/p=2000000"},
      {"no platform", R"({"net":{"a":{"O1":{"swift":0.5}}}})", "unknown", "a/swift/cpu/O1/unknown=500000"},
      {"platform of another type", R"({"platform":{"x":1},"net":{"a":{"O1":{"swift":0.5}}}})", "unknown",
       "a/swift/cpu/O1/unknown=500000"},
      {"platform a number", R"({"platform":64,"version":7,"net":{"a":{"O1":{"go":1}}}})", "7 64", "a/go/cpu/O1/64=1000000"},
      {"baseline carries no runs but adds its architecture",
       R"({"platform":"arm64","net":{"Baseline":{"O3":{"quorl_x86_64":1,"quorl":1}},"a":{"O3":{"quorl":3}}}})",
       "arm64", "a/quorl/cpu/O3/arm64=3000000"},
      {"architecture order of first appearance",
       R"({"platform":"arm64","net":{"a":{"O3":{"c_x86_64":1,"quorl":2}},"b":{"O2":{"quorl_x86_64":3}}}})",
       "x86_64,arm64", "a/c/cpu/O3/x86_64=1000000 b/quorl/cpu/O2/x86_64=3000000 | a/quorl/cpu/O3/arm64=2000000"},
      {"platform spelt X86_64 joins the suffixed keys",
       R"({"platform":"X86_64","net":{"a":{"O3":{"quorl":1,"cpp_x86_64":2}}}})", "X86_64",
       "a/quorl/cpu/O3/X86_64=1000000 a/cpp/cpu/O3/X86_64=2000000"},
      {"suffix is case-sensitive", R"({"platform":"p","net":{"a":{"O3":{"cpp_X86_64":1}}}})", "p",
       "a/cpp_X86_64/cpu/O3/p=1000000"},
      {"values that are not objects skipped",
       R"({"platform":"p","net":{"x":1,"a":{"O2":[1],"O3":{"quorl":1,"bad":"2","n":null}},"y":[]}})", "p",
       "a/quorl/cpu/O3/p=1000000"},
      {"opt and benchmark keep document order",
       R"({"platform":"p","net":{"z":{"O3":{"q":1},"O1":{"q":2}},"a":{"O2":{"q":3}}}})", "p",
       "z/q/cpu/O3/p=1000000 z/q/cpu/O1/p=2000000 a/q/cpu/O2/p=3000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = load(c.json);
    std::string ids, runs;
    // Each case's ids join the contribution ids with "," and its runs join runsOf per contribution
    // with " | ", in list order.
    for (uint32_t i = 0; i < list->count(); ++i) {
      ids += (i ? "," : "") + str(contributionAt(list, i)->id);
      runs += (i ? " | " : "") + runsOf(contributionAt(list, i));
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(runs, c.runs);
  }
}

// Only an exact, lower-case "_x86_64" at the very end moves a key to x86_64 and is cut from the
// target; otherwise the platform is the architecture and the key stays whole. "_x86_64" alone
// leaves an empty target.
TEST(RunPyResults, LangArchAndTarget) {
  auto platform = S("arm64");
  struct Case {
    const char *key, *arch, *target;
  } cases[] = {
      {"cpp_x86_64", "x86_64", "cpp"}, {"cpp", "arm64", "cpp"},           {"_x86_64", "x86_64", ""},
      {"x86_64", "arm64", "x86_64"},   {"cpp_X86_64", "arm64", "cpp_X86_64"}, {"a_x86_64_", "arm64", "a_x86_64_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(str(Contribution::langArch(S(c.key), platform)), c.arch);
    EXPECT_EQ(str(Contribution::langTarget(S(c.key))), c.target);
  }
  auto key = S("cpp");
  // Compared as objects rather than texts: without a suffix, langArch gives back the very platform
  // String and langTarget the very key.
  EXPECT_EQ(Contribution::langArch(key, platform), platform);  // shared
  EXPECT_EQ(Contribution::langTarget(key), key);
}

// A par file is keyed benchmark, then platform, then device: each device object becomes one run of
// target quorl at O3, the platform key becomes id and arch, and parMachineName gives cpu and os.
TEST(ParResults, Example) {
  auto list = load(
      R"({"nbody":{"linux":{"checksum":"42","gpu":{"best_us":1051,"first_us":202245},"cpu":{"best_us":66500,"first_us":67000}}}})");
  ASSERT_EQ(list->count(), 1u);
  auto c = contributionAt(list, 0);
  EXPECT_EQ(str(c->schema), "par.py");
  EXPECT_EQ(str(c->id), "linux");
  EXPECT_EQ(str(c->machine->cpu), "Linux (x86-64)");
  EXPECT_EQ(str(c->machine->os), "Linux (x86-64)");
  EXPECT_EQ(str(c->machine->arch), "linux");
  EXPECT_EQ(c->machine->label()->view(), "Linux (x86-64)");
  // Par results carry no repeat count, so repeats stays zero.
  EXPECT_EQ(c->repeats, 0);
  // Devices keep document order, gpu before cpu, and both first times show because neither is
  // zero.
  EXPECT_EQ(runsOf(c), "nbody/quorl/gpu/O3/linux=1051+202245 nbody/quorl/cpu/O3/linux=66500+67000");
  auto gpu = runAt(c, 0), cpu = runAt(c, 1);
  EXPECT_EQ(gpu->first_us, 202245);
  EXPECT_EQ(cpu->first_us, 67000);
  for (auto r : {gpu, cpu}) {
    EXPECT_EQ(str(r->suite), "par");
    EXPECT_EQ(str(r->checksum), "42");
    // A par device has one sample, its best time, so the mean equals it and the deviation is zero.
    EXPECT_EQ(r->mean, r->best_us);
    EXPECT_EQ(r->stddev, 0);
    ASSERT_EQ(r->samples->count(), 1u);
  }
  EXPECT_EQ(paramText(gpu->params), "QUORL_PAR=gpu,opt=O3");
  EXPECT_EQ(paramText(cpu->params), "QUORL_PAR=cpu,opt=O3");
}

// Platforms are gathered across benchmarks into one contribution each, matched by exact key;
// "checksum" is the one reserved key, and unusable times are counted rather than kept.
TEST(ParResults, PlatformsDevicesAndChecksums) {
  struct Case {
    const char* name;
    const char* json;
    const char* ids;
    const char* runs;
  } cases[] = {
      {"platform case differs: first spelling, exact lookups",
       R"({"a":{"linux":{"checksum":"1","cpu":{"best_us":1}}},"b":{"Linux":{"checksum":"2","cpu":{"best_us":2}}}})",
       "linux", "a/quorl/cpu/O3/linux=1"},
      {"platforms in order of first appearance, any value",
       R"({"a":{"mac":7,"checksum_only":{"checksum":"x"}},"b":{"browser":{"checksum":"1","serial":{"best_us":4}},"mac":{"checksum":"1","gpu":{"best_us":5}}}})",
       "mac,browser", "b/quorl/gpu/O3/mac=5 | b/quorl/serial/O3/browser=4"},
      {"CHECKSUM in capitals is never a device",
       R"({"a":{"p":{"checksum":"1","CHECKSUM":{"best_us":9},"Checksum":{},"cpu":{"best_us":3}}}})", "p",
       "a/quorl/cpu/O3/p=3"},
      // A device without a best time has no sample either ("#0"), rather
      // than one of 0: it has no best time to show.
      {"device values that are not objects", R"({"a":{"p":{"checksum":"1","cpu":5,"gpu":[],"auto":{}}}})", "p",
       "a/quorl/auto/O3/p=0#0"},
      {"times of other types",
       R"({"a":{"p":{"checksum":"1","cpu":{"best_us":"5","first_us":2.9},"gpu":{"best_us":true,"first_us":null}}}})",
       "p", "a/quorl/cpu/O3/p=0+2#0 a/quorl/gpu/O3/p=0#0"},
      {"benchmarks that are not objects", R"({"x":3,"a":{"p":{"checksum":null,"cpu":{}}},"y":"z"})", "p",
       "a/quorl/cpu/O3/p=0#0"},
      // "~T/R": T impossible times left out of runs that stay, R devices left
      // out with no time at all; 0 stays. A best time left out takes its
      // sample with it, and the first time then shows.
      {"impossible times are left out",
       R"({"a":{"p":{"checksum":"1","cpu":{"best_us":-4},"gpu":{"best_us":3,"first_us":1e400},"serial":{"best_us":0},)"
       R"("vulkan":{"best_us":18446744073709551615,"first_us":6},"auto":{"best_us":1e308,"first_us":-2}}}})",
       "p~2/2", "a/quorl/gpu/O3/p=3 a/quorl/serial/O3/p=0 a/quorl/vulkan/O3/p=0+6#0"},
      {"a platform of impossible times only stays", R"({"a":{"p":{"checksum":"1","cpu":{"first_us":-1}}}})", "p~0/1",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = load(c.json);
    std::string ids, runs;
    for (uint32_t i = 0; i < list->count(); ++i) {
      ids += (i ? "," : "") + str(contributionAt(list, i)->id);
      // Inside this loop c names the contribution and shadows the case; once the loop ends, the
      // checks see the case again.
      const Contribution& c = *contributionAt(list, i);
      // The "~T/R" suffix appears only when some time or device was left out, so other
      // contributions show the bare id.
      if (c.impossibleTimes + c.runsWithoutTime > 0)
        ids += "~" + std::to_string(c.impossibleTimes) + "/" + std::to_string(c.runsWithoutTime);
      runs += (i ? " | " : "") + runsOf(contributionAt(list, i));
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(runs, c.runs);
  }
}

// The checksum becomes text by its type: strings as they are, integers as digits, doubles with six
// decimals (1.5 gives "1.500000"), booleans as words, null and arrays as empty.
TEST(ParResults, ChecksumText) {
  struct Case {
    const char *value, *checksum;
  } cases[] = {{"\"42\"", "42"}, {"42", "42"}, {"1.5", "1.500000"}, {"null", ""}, {"[1]", ""}, {"false", "false"}};
  for (const auto& c : cases) {
    std::string json = std::string(R"({"a":{"p":{"checksum":)") + c.value + R"(,"cpu":{"best_us":1}}}})";
    auto list = load(json.c_str());
    ASSERT_EQ(list->count(), 1u) << c.value;
    EXPECT_EQ(str(runAt(contributionAt(list, 0), 0)->checksum), c.checksum) << c.value;
  }
  // Only the exact key carries the checksum; without it the text is empty.
  auto list = load(R"({"a":{"p":{"checksum":null,"Checksum":"9","cpu":{}}},"b":{"p":{"checksum":"1","cpu":{}}}})");
  ASSERT_EQ(list->count(), 1u);
  EXPECT_EQ(str(runAt(contributionAt(list, 0), 0)->checksum), "");
  EXPECT_EQ(str(runAt(contributionAt(list, 0), 1)->checksum), "1");
}

// Known platform names are matched without regard to case and get a readable name; any other text,
// the empty one included, comes back as it is.
TEST(ParResults, MachineNames) {
  struct Case {
    const char *platform, *name;
  } cases[] = {{"mac", "macOS (arm64)"},       {"MAC", "macOS (arm64)"},          {"linux", "Linux (x86-64)"},
               {"Windows", "Windows (x86-64)"}, {"browser", "Chrome (wasm32)"},     {"freebsd", "freebsd"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(str(Contribution::parMachineName(S(c.platform))), c.name) << c.platform;
  auto other = S("haiku");
  // Compared as objects: an unknown platform gives back the very String passed in.
  EXPECT_EQ(Contribution::parMachineName(other), other);
}

// Device names are matched without regard to case; serial and vulkan add a parameter to the cpu or
// gpu one, and any other name, or none, leaves only the optimisation level.
TEST(ParResults, Parameters) {
  struct Case {
    const char *device, *params;
  } cases[] = {
      {"serial", "QUORL_PAR=cpu,QUORL_PAR_THREADS=1,opt=O3"},
      {"SERIAL", "QUORL_PAR=cpu,QUORL_PAR_THREADS=1,opt=O3"},
      {"cpu", "QUORL_PAR=cpu,opt=O3"},
      {"gpu", "QUORL_PAR=gpu,opt=O3"},
      {"Gpu", "QUORL_PAR=gpu,opt=O3"},
      {"vulkan", "QUORL_PAR=gpu,QUORL_PAR_GPU=vulkan,opt=O3"},
      {"auto", "opt=O3"},
      {"", "opt=O3"},
      {nullptr, "opt=O3"},
  };
  for (const auto& c : cases) EXPECT_EQ(paramText(Contribution::paramsPar(S(c.device))), c.params);
}

// A document looks like par output when some benchmark object holds some platform object with the
// exact key "checksum", whatever its value; a checksum one level too high or in capitals does not
// count.
TEST(ParResults, LooksPar) {
  struct Case {
    const char* json;
    bool par;
  } cases[] = {
      {R"({"a":{"p":{"checksum":"1"}}})", true},
      {R"({"a":{"p":{"checksum":null}}})", true},
      {R"({"a":{"p":{"cpu":{}}}})", false},
      {R"({"a":{"p":{"CHECKSUM":"1"}}})", false},
      {R"({"a":{"checksum":"1"}})", false},
      {R"({"a":[{"checksum":"1"}],"b":{"p":[]}})", false},
      {R"({"a":{"p":{}},"b":{"q":{"x":1,"checksum":0}}})", true},
      {R"({})", false},
  };
  // Any benchmark may carry the key, not only the first, as the case whose first platform is empty
  // shows; a null document is never par.
  for (const auto& c : cases) EXPECT_EQ(Contribution::looksPar(parse(c.json)), c.par) << c.json;
  EXPECT_FALSE(Contribution::looksPar(nullptr));
}
