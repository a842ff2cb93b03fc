#!/usr/bin/env bash
# How long the Windows program's main window holds, under Wine and Xvfb, on
# View > Heat map, a metric change and three resize steps, with corpora of
# names that are hard to tell apart: N benchmarks whose names share a long
# beginning and a long ending (two series each), and M machines whose names
# part only in their middle (two benchmarks each). Each step is timed from
# the pick (or the new size) to the end of the paint that follows, in the
# main window test's measuring run (W32MainWindow_test, which the suite
# leaves out): it prints the times and decides nothing.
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
def scrambled(k, n):
    return k * 7919 % (n * 8)
runs = [run("spectral_norm_power_iteration_variant_%d_with_double_precision_accumulators" % scrambled(k, benches),
            t, k + i) for k in range(benches) for i, t in enumerate(["quorl", "cpp"])]
json.dump({"contributions": [{"schema": "quorl-bench/1", "id": "names-1",
                              "machine": {"os": "Linux", "arch": "x86_64",
                                          "cpu": "AMD EPYC 7763 64-Core Processor"}, "runs": runs}]},
          open(out + "/benchmarks.json", "w"))
json.dump({"contributions": [{"schema": "quorl-bench/1", "id": "names-m%d" % k,
                              "machine": {"os": "Linux", "arch": "x86_64",
                                          "cpu": "AMD EPYC 7763 64-Core Processor node %d (lab cluster west, rack 7, slot 12)"
                                                 % scrambled(k, machines)},
                              "runs": [run(b, "quorl", k + i) for i, b in enumerate(["nbody", "fannkuch"])]}
                             for k in range(machines)]},
          open(out + "/machines.json", "w"))
PY
measure() {  # FILE
  QUORL_NAMES_CORPUS="Z:$1" QUORL_TEST_LIMIT_S=0 xvfb-run -a -s '-screen 0 2400x1200x24' tools/wine-run "$tests" \
    --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_NamesHoldTheWindow' 2>/dev/null |
    grep -E '^(View|metric|resize)'
}
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg); commit $(git rev-parse --short HEAD)"
echo "${benches} benchmarks whose names share both ends:"
measure "$tmp/benchmarks.json" | sed 's/^/  /'
echo "${machines} machines whose names part in their middle:"
measure "$tmp/machines.json" | sed 's/^/  /'
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
