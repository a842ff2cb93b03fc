#!/usr/bin/env bash
# How long the Windows program's main window holds, under Wine and Xvfb, on
# the open, View > Heat map, a metric change and three resize steps, with
# corpora of names that are hard to tell apart (perf/names_bench.cpp makes
# them by the same rules): N benchmarks whose names share long ends around
# a word of 2 to 8 letters from {a, b, c, d} (two series each), and M
# machines whose names differ in two places at once, a node and a rack,
# neither alone telling them apart (two benchmarks each). Each step is
# timed from the file's open (the pick, the new size) to the end of the
# paint that follows, in the main window test's measuring run
# (W32MainWindow_test, which the suite leaves out): it prints the times and
# decides nothing.
#
#   bash perf/win32_names.sh [N [M]]    (after building build/windows;
#                                        N defaults to 16384, M to 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
benches=${1:-16384}
machines=${2:-10000}
tests=build/windows/tests/test_ux_win32.exe
[ -f "$tests" ] || { echo "build $tests first (cmake --build build/windows)"; exit 1; }
tmp=$(mktemp -d /tmp/quorl-win32-names-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
python3 - "$benches" "$machines" "$tmp" <<'PY'
import json, sys
benches, machines, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def run(bench, target, k):
    return {"suite": "langs", "benchmark": bench, "target": target, "device": "cpu", "opt": "O2",
            "arch": "x86_64", "samples_us": [1000 + k % 5000]}
def short_word(k):  # word k of those of 2 to 8 letters from {a, b, c, d}, scrambled
    w, length = k * 7919 % 87376, 2
    while w >= 1 << (2 * length):
        w, length = w - (1 << (2 * length)), length + 1
    return "".join("abcd"[(w >> (2 * c)) & 3] for c in range(length))
def two_places(k, m):  # node a in rack b, a square of them, in a scrambled order
    side = 1
    while side * side < m:
        side += 1
    at = k * 7919 % m
    return "AMD EPYC 7763 64-Core Processor node %d (lab cluster west, rack %d, slot 12)" % (at % side, at // side)
runs = [run("spectral_norm_power_iteration_with_double_precision_accumulators_and_blocked_tiles_kernel_" +
            short_word(k) + "_fused_reductions_over_shared_memory_staging_with_vectorised_loads_and_stores",
            t, k + i) for k in range(benches) for i, t in enumerate(["quorl", "cpp"])]
json.dump({"contributions": [{"schema": "quorl-bench/1", "id": "names-1",
                              "machine": {"os": "Linux", "arch": "x86_64",
                                          "cpu": "AMD EPYC 7763 64-Core Processor"}, "runs": runs}]},
          open(out + "/benchmarks.json", "w"))
json.dump({"contributions": [{"schema": "quorl-bench/1", "id": "names-m%d" % k,
                              "machine": {"os": "Linux", "arch": "x86_64", "cpu": two_places(k, machines)},
                              "runs": [run(b, "quorl", k + i) for i, b in enumerate(["nbody", "fannkuch"])]}
                             for k in range(machines)]},
          open(out + "/machines.json", "w"))
PY
measure() {  # FILE
  QUORL_NAMES_CORPUS="Z:$1" QUORL_TEST_LIMIT_S=0 xvfb-run -a -s '-screen 0 2400x1200x24' tools/wine-run "$tests" \
    --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_NamesHoldTheWindow' 2>/dev/null |
    grep -E '^(open|View|metric|resize)'
}
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg); commit $(git rev-parse --short HEAD)"
echo "${benches} benchmarks whose names share long ends around a short word:"
measure "$tmp/benchmarks.json" | sed 's/^/  /'
echo "${machines} machines whose names differ in two places at once:"
measure "$tmp/machines.json" | sed 's/^/  /'
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
