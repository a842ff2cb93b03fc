// Filter.matches: the six criteria, their order, and missing fields.
#include <gtest/gtest.h>

#include "BenchTestSupport.h"
#include "bench/Filter.h"

using namespace quorl;
using namespace quorl::benchtest;

namespace {

// Each field is a C string, and a null pointer stands for a missing field. The cpu and gpu go on
// the machine; the suite, device, opt and arch go on the run.
struct RunSpec {
  const char *cpu, *gpu, *suite, *device, *opt, *arch;
};
struct FilterSpec {
  const char *cpu, *gpu, *suite, *device, *opt, *arch;
  // The picked texts default to null, so a table row that gives only six criteria leaves both
  // picks unset. A picked name must equal the whole machine field, ignoring case, while a typed
  // cpu or gpu may match any part of it.
  const char *pickedCpu = nullptr, *pickedGpu = nullptr;
};

// Builds a fresh Filter and a contribution holding a single run from the two specs, then asks
// Filter::matches. Nothing carries over from one call to the next, so each table case stands
// alone.
bool matches(const FilterSpec& f, const RunSpec& r) {
  // Every field below goes through this one converter. A "\\0" written in a table string therefore
  // reaches the filter as a NUL byte on both sides, the filter's and the run's.
  Ref<String> (*const S)(const char*) = N;  // "\\0" a NUL: every byte of a name counts
  Filter filter;
  filter.cpu = S(f.cpu);
  filter.gpu = S(f.gpu);
  filter.suite = S(f.suite);
  filter.device = S(f.device);
  filter.opt = S(f.opt);
  filter.arch = S(f.arch);
  filter.pickedCpu = S(f.pickedCpu);
  filter.pickedGpu = S(f.pickedGpu);
  // The cpu and gpu criteria are checked against the contribution's machine, so they are set there
  // rather than on the run.
  auto contribution = make<Contribution>();
  contribution->machine->cpu = S(r.cpu);
  contribution->machine->gpu = S(r.gpu);
  auto run = make<quorl::Run>();
  run->suite = S(r.suite);
  run->device = S(r.device);
  run->opt = S(r.opt);
  run->arch = S(r.arch);
  // The run is added to the contribution and also passed on its own, so the filter sees the
  // machine and the run together.
  contribution->runs->add(run);
  return filter.matches(contribution, run);
}

// Meets every typed criterion of the "all criteria pass" case. "M2" is part of the cpu and "780"
// part of the gpu. The device "serial" is what "one thread" stands for, and "O3" and "x86_64"
// equal the run's fields ignoring case.
constexpr RunSpec kFull = {"Test M2 Pro", "Radeon 780M", "langs", "serial", "O3", "x86_64"};
// Every field is missing. Suite, opt and arch criteria still pass on such a run, while cpu, gpu,
// the picked names and most device criteria fail.
constexpr RunSpec kBare = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// No criterion is set, so the resulting filter should pass any run.
constexpr FilterSpec kNone = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// A filter with no criteria passes both a full run and a bare one. One whose six criteria are
// empty strings passes the bare run too, because an empty criterion passes.
TEST(FilterMatches, NewFilterPassesEverything) {
  EXPECT_TRUE(matches(kNone, kFull));
  EXPECT_TRUE(matches(kNone, kBare));
  EXPECT_TRUE(matches({"", "", "", "", "", ""}, kBare));
}

// The zeros in the braced lists below are null pointers, so any criterion or field a case does not
// name is left unset.
TEST(FilterMatches, Table) {
  struct Case {
    const char* name;
    FilterSpec filter;
    RunSpec run;
    bool expected;
  } cases[] = {
      // cpu: substring ignoring case; an empty criterion passes; a machine
      // without cpu fails any other.
      {"cpu part", {"m2", 0, 0, 0, 0, 0}, kFull, true},
      {"cpu other", {"m3", 0, 0, 0, 0, 0}, kFull, false},
      {"cpu missing", {"m2", 0, 0, 0, 0, 0}, kBare, false},
      {"cpu empty", {"", 0, 0, 0, 0, 0}, kBare, true},
      // cpu picked from the list: the whole text, ignoring case
      {"picked cpu whole", {0, 0, 0, 0, 0, 0, "test m2 PRO"}, kFull, true},
      {"picked cpu is no part", {0, 0, 0, 0, 0, 0, "m2"}, kFull, false},
      {"picked cpu is no prefix", {0, 0, 0, 0, 0, 0, "Apple M2 Pro #1"}, {"Apple M2 Pro #103", 0, 0, 0, 0, 0}, false},
      {"picked cpu missing", {0, 0, 0, 0, 0, 0, "Test M2 Pro"}, kBare, false},
      {"picked cpu empty", {0, 0, 0, 0, 0, 0, ""}, kBare, true},
      // every byte of a name counts, a NUL (\0) too
      {"picked cpu past a NUL", {0, 0, 0, 0, 0, 0, "a\\0X 9000"}, {"A\\0Y 9000", 0, 0, 0, 0, 0}, false},
      {"picked cpu with its NUL", {0, 0, 0, 0, 0, 0, "a\\0y 9000"}, {"A\\0Y 9000", 0, 0, 0, 0, 0}, true},
      {"cpu part past a NUL", {"\\0y", 0, 0, 0, 0, 0}, {"A\\0X 9000", 0, 0, 0, 0, 0}, false},
      // gpu
      {"gpu part", {0, "RADEON", 0, 0, 0, 0}, kFull, true},
      {"gpu other", {0, "nvidia", 0, 0, 0, 0}, kFull, false},
      {"gpu missing", {0, "radeon", 0, 0, 0, 0}, kBare, false},
      {"gpu empty", {0, "", 0, 0, 0, 0}, kBare, true},
      {"picked gpu whole", {0, 0, 0, 0, 0, 0, nullptr, "RADEON 780m"}, kFull, true},
      {"picked gpu is no part", {0, 0, 0, 0, 0, 0, nullptr, "Radeon"}, kFull, false},
      // a picked text and a typed one are two criteria: each keeps its rule
      {"typed cpu stays a part beside a picked gpu", {"m2", 0, 0, 0, 0, 0, nullptr, "Radeon 780M"}, kFull, true},
      {"picked cpu stays whole beside a typed gpu", {0, "780", 0, 0, 0, 0, "Test M2"}, kFull, false},
      {"typed and picked cpu both apply", {"m3", 0, 0, 0, 0, 0, "Test M2 Pro"}, kFull, false},
      {"picked gpu empty", {0, 0, 0, 0, 0, 0, nullptr, ""}, kBare, true},
      // suite, opt, arch: equal ignoring case, a run without the field passes
      {"suite LANGS", {0, 0, "LANGS", 0, 0, 0}, kFull, true},
      {"suite other", {0, 0, "par", 0, 0, 0}, kFull, false},
      {"suite prefix is not equal", {0, 0, "lang", 0, 0, 0}, kFull, false},
      {"suite of a NUL is no prefix", {0, 0, "langs", 0, 0, 0}, {0, 0, "langs\\0x", 0, 0, 0}, false},
      {"device code of a NUL is no code", {0, 0, 0, "one thread", 0, 0}, {0, 0, 0, "serial\\0", 0, 0}, false},
      {"suite missing on run", {0, 0, "par", 0, 0, 0}, kBare, true},
      {"opt o3", {0, 0, 0, 0, "o3", 0}, kFull, true},
      {"opt other", {0, 0, 0, 0, "O2", 0}, kFull, false},
      {"opt missing on run", {0, 0, 0, 0, "O2", 0}, kBare, true},
      {"arch X86_64", {0, 0, 0, 0, 0, "X86_64"}, kFull, true},
      {"arch other", {0, 0, 0, 0, 0, "arm64"}, kFull, false},
      {"arch missing on run", {0, 0, 0, 0, 0, "arm64"}, kBare, true},
      {"empty run field equals only empty", {0, 0, "langs", 0, 0, 0}, {0, 0, "", 0, 0, 0}, false},
      // device
      {"one thread -> serial", {0, 0, 0, "one thread", 0, 0}, kFull, true},
      {"one thread, SERIAL run", {0, 0, 0, "one thread", 0, 0}, {0, 0, 0, "SERIAL", 0, 0}, true},
      {"one thread, no device", {0, 0, 0, "one thread", 0, 0}, kBare, false},
      {"code itself", {0, 0, 0, "serial", 0, 0}, kFull, true},
      {"all threads", {0, 0, 0, "All Threads", 0, 0}, {0, 0, 0, "cpu", 0, 0}, true},
      {"all threads vs gpu", {0, 0, 0, "all threads", 0, 0}, {0, 0, 0, "gpu", 0, 0}, false},
      {"label GPU", {0, 0, 0, "GPU", 0, 0}, {0, 0, 0, "Gpu", 0, 0}, true},
      {"label Vulkan", {0, 0, 0, "Vulkan", 0, 0}, {0, 0, 0, "vulkan", 0, 0}, true},
      {"auto passes AUTO", {0, 0, 0, "auto", 0, 0}, {0, 0, 0, "AUTO", 0, 0}, true},
      {"auto fails cpu", {0, 0, 0, "auto", 0, 0}, {0, 0, 0, "cpu", 0, 0}, false},
      {"GPU only: vulkan", {0, 0, 0, "GPU only", 0, 0}, {0, 0, 0, "vulkan", 0, 0}, true},
      {"GPU only: gpu", {0, 0, 0, "gpu ONLY", 0, 0}, {0, 0, 0, "gpu", 0, 0}, true},
      {"GPU only: cpu", {0, 0, 0, "GPU only", 0, 0}, {0, 0, 0, "cpu", 0, 0}, false},
      {"GPU only: GPU in capitals is not a GPU run", {0, 0, 0, "GPU only", 0, 0}, {0, 0, 0, "GPU", 0, 0}, false},
      {"GPU only: no device", {0, 0, 0, "GPU only", 0, 0}, kBare, false},
      {"CPU only: no device", {0, 0, 0, "CPU only", 0, 0}, kBare, true},
      {"CPU only: gpu", {0, 0, 0, "cpu only", 0, 0}, {0, 0, 0, "gpu", 0, 0}, false},
      {"CPU only: serial", {0, 0, 0, "CPU only", 0, 0}, kFull, true},
      // order: an earlier failing test decides
      {"cpu fails before GPU only", {"m9", 0, 0, "GPU only", 0, 0}, {"m2", 0, 0, "gpu", 0, 0}, false},
      {"all criteria pass", {"M2", "780", "langs", "one thread", "O3", "x86_64"}, kFull, true},
      {"all but arch", {"M2", "780", "langs", "one thread", "O3", "arm64"}, kFull, false},
  };
  // Each case builds its own filter and run through matches, so the order of the table does not
  // matter.
  for (const auto& c : cases) {
    // The trace tags any failure with the case's name, so a failing row can be found in the table.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matches(c.filter, c.run), c.expected);
  }
}
