// The generators of the shared benchmark corpora (see CorpusShape.h).
#include "CorpusShape.h"

#include <cstdint>
#include <random>
#include <string>

namespace perfcorpus {

namespace {

// Five CPU names picked by machine index modulo 5; each machine's cpu text also gets " #<index>",
// so no two machines of one corpus share a cpu text.
const char* const kCpus[5] = {"AMD Ryzen 9 7950X 16-Core Processor", "Apple M2 Pro", "Intel(R) Core(TM) i7-12700H",
                              "Cortex-A76 (Raspberry Pi 5)", "AMD EPYC 9654 96-Core Processor"};

// Fields in ShapeInfo order: name, machines, total runs, benchmarks, targets, devices, opts,
// archs, then the sample and parameter-key ranges; 200 x 500 gives the 100,000 runs.
const ShapeInfo kCurrent = {"current", 200, 100000, 60, 12, 3, 2, 3, 5, 5, 2, 2};
// 320 machines share 100,000 runs; each run has 3 to 40 samples and 3 to 5 parameter keys.
const ShapeInfo kUserSize = {"user-size", 320, 100000, 84, 16, 4, 6, 4, 3, 40, 3, 5};

std::string makeCurrent(int machines) {
  // Fixed seed, and each machine makes the same number of random() calls, so the first machines of
  // a larger corpus match those of a smaller one.
  std::mt19937_64 random(20240602);
  std::string out;
  // About 160 KiB per machine is reserved so the appends rarely reallocate.
  out.reserve(size_t(machines) * (160u << 10));
  out += "{\"contributions\":[";
  for (int m = 0; m < machines; ++m) {
    if (m) out += ",";
    const char* arch = kArchs[m % 3];
    out += "{\"schema\":\"quorl-bench/1\",\"id\":\"machine-" + std::to_string(m) +
           "\",\"collected\":\"2024-06-02T14:31:07Z\",\"repeats\":5,\"machine\":{\"os\":\"Linux 6.8\",\"arch\":\"" +
           arch + "\",\"cpu\":\"" + kCpus[m % 5] + " #" + std::to_string(m) +
           "\",\"gpu\":\"NVIDIA GeForce RTX 4070\",\"gpu_driver\":\"550.78\",\"memory_mb\":65536},"
           "\"toolchains\":{\"quorl\":\"0.74.1\",\"cpp\":\"clang 17.0.6\"},\"runs\":[";
    for (int r = 0; r < kRunsPerMachine; ++r) {
      if (r) out += ",";
      // One draw feeds every choice of a run through separate bit fields: bits 0 up pick the
      // benchmark, 8 up the target, 16 up the device, bit 24 the level, and 32 up a base time of
      // 1,000 to 5,000,999 us.
      const uint64_t pick = random();
      const int bench = static_cast<int>(pick % kBenchmarks);
      const char* target = kTargets[(pick >> 8) % 12];
      const char* device = kDevices[(pick >> 16) % 3];
      const char* opt = ((pick >> 24) & 1) ? "O3" : "O2";
      const int64_t base = 1000 + static_cast<int64_t>((pick >> 32) % 5000000);
      out += "{\"suite\":\"langs\",\"benchmark\":\"bench_" + std::to_string(bench) + "\",\"target\":\"" + target +
             "\",\"device\":\"" + device + "\",\"opt\":\"" + opt + "\",\"arch\":\"" + arch +
             "\",\"params\":{\"lang\":\"" + target + "\",\"opt\":\"" + opt + "\"},\"samples_us\":[";
      int64_t best = INT64_MAX;
      for (int s = 0; s < 5; ++s) {
        // Five samples lie within 2 ms above the base; best_us is their minimum, and first_us sits
        // 4,000 us above it.
        int64_t v = base + static_cast<int64_t>(random() % 2000);
        best = v < best ? v : best;
        out += (s ? "," : "") + std::to_string(v);
      }
      out += "],\"best_us\":" + std::to_string(best) + ",\"first_us\":" + std::to_string(best + 4000) +
             ",\"checksum\":\"0x5f3759df\"}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

const char* const kUserTargets[16] = {"quorl", "cpp",    "gcc",    "swift", "objc",  "rust",  "go",     "zig",
                                      "java",  "csharp", "python", "node",  "julia", "ocaml", "kotlin", "haskell"};
const char* const kUserDevices[4] = {"serial", "cpu", "gpu", "vulkan"};
const char* const kUserOpts[6] = {"O0", "O1", "O2", "O3", "Os", "Ofast"};
const char* const kUserArchs[4] = {"x86_64", "arm64", "riscv64", "ppc64le"};
const char* const kOses[4] = {"Linux 6.8", "macOS 14.5 (23F79)", "Windows 11 23H2", "FreeBSD 14.0"};
// All contain "rtx", the graphics filter of the filter benchmark.
const char* const kGpus[4] = {"NVIDIA GeForce RTX 4070", "NVIDIA GeForce RTX 3060", "NVIDIA RTX A4000",
                              "NVIDIA GeForce RTX 4090 D"};
const char* const kVariants[3] = {"simd", "scalar", "blocked"};

std::string makeUserSize(int times) {
  std::mt19937_64 random(20261208);
  ShapeInfo shape = kUserSize;
  shape.machines *= times;
  shape.runs *= times;
  std::string out;
  out.reserve(size_t(times) * (38u << 20));
  out += "{\"contributions\":[";
  std::string number;
  for (int m = 0; m < shape.machines; ++m) {
    if (m) out += ",";
    const char* arch = kUserArchs[m % 4];
    // Spreads the runs as evenly as possible: with times 1, 100,000 / 320 leaves 160 over, so
    // machines 0 to 159 get 313 runs and the rest 312.
    const int runs = shape.runs / shape.machines + (m < shape.runs % shape.machines ? 1 : 0);
    out += "{\"schema\":\"quorl-bench/1\",\"id\":\"machine-" + std::to_string(m) +
           "\",\"collected\":\"2024-06-02T14:31:07Z\",\"repeats\":" + std::to_string(3 + m % 38) +
           ",\"machine\":{\"os\":\"" + kOses[m % 4] + "\",\"arch\":\"" + arch + "\",\"cpu\":\"" + kCpus[m % 5] +
           " #" + std::to_string(m) + "\",\"gpu\":\"" + kGpus[(m / 4) % 4] +
           "\",\"gpu_driver\":\"550.78\",\"memory_mb\":" + std::to_string(8192 << (m % 5)) +
           "},\"toolchains\":{\"quorl\":\"0.74.1\",\"cpp\":\"clang 17.0.6\",\"rust\":\"1.78.0\"},\"runs\":[";
    for (int r = 0; r < runs; ++r) {
      if (r) out += ",";
      const uint64_t pick = random();
      const int bench = static_cast<int>(pick % shape.benchmarks);
      const char* target = kUserTargets[(pick >> 8) % 16];
      const char* device = kUserDevices[(pick >> 12) % 4];
      const char* opt = kUserOpts[(pick >> 16) % 6];
      // Samples span 3..40 and keys span 3..5: lang, opt and size are always written, threads is
      // added from 4 keys, and variant at 5.
      const int samples = shape.minSamples + static_cast<int>((pick >> 24) % (shape.maxSamples - shape.minSamples + 1));
      const int params = shape.minParams + static_cast<int>((pick >> 30) % (shape.maxParams - shape.minParams + 1));
      // Times spread evenly over the powers of two from 100 us to 3.3 s.
      const int64_t octave = 100ll << ((pick >> 34) % 15);
      // The base lies in [octave, 2 x octave): with octave 100 << 14 = 1,638,400 us, it reaches
      // about 3.28 s.
      const int64_t base = octave + static_cast<int64_t>((pick >> 40) % static_cast<uint64_t>(octave));
      // Samples vary by about 2% of the base; first_us is three such spreads above the best.
      const int64_t spread = 1 + base / 50;
      out += "{\"suite\":\"langs\",\"benchmark\":\"bench_" + std::to_string(bench) + "\",\"target\":\"" + target +
             "\",\"device\":\"" + device + "\",\"opt\":\"" + opt + "\",\"arch\":\"" + arch +
             "\",\"params\":{\"lang\":\"" + target + "\",\"opt\":\"" + opt +
             "\",\"size\":" + std::to_string(1 << (10 + bench % 12));
      // The top four bits give a shift of 0 to 15, so threads runs from 1 to 32,768.
      if (params >= 4) out += ",\"threads\":" + std::to_string(1 << (pick >> 60));
      if (params >= 5) out += std::string(",\"variant\":\"") + kVariants[(pick >> 56) % 3] + "\"";
      out += "},\"samples_us\":[";
      int64_t best = INT64_MAX;
      for (int s = 0; s < samples; ++s) {
        const int64_t v = base + static_cast<int64_t>(random() % static_cast<uint64_t>(spread));
        best = v < best ? v : best;
        if (s) out += ',';
        out += std::to_string(v);
      }
      out += "],\"best_us\":" + std::to_string(best) + ",\"first_us\":" + std::to_string(best + spread * 3) +
             ",\"checksum\":\"0x5f3759df\"}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace

// Any shape but UserSize reads as the current one.
const ShapeInfo& shapeInfo(Shape shape) { return shape == Shape::UserSize ? kUserSize : kCurrent; }

const std::string& corpusText(Shape shape) {
  if (shape == Shape::UserSize) {
    // Function-local statics: each corpus is generated once, on its first request, and its
    // initialisation is thread-safe under C++11 rules.
    static const std::string text = makeUserSize(1);
    return text;
  }
  static const std::string text = makeCurrent(kMachines);
  return text;
}

// Regenerated on each call; with kMachines it reproduces the cached current text byte for byte.
std::string currentText(int machines) { return makeCurrent(machines); }

std::string userSizeText(int times) { return makeUserSize(times); }

}  // namespace perfcorpus
