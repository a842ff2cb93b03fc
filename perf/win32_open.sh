#!/usr/bin/env bash
# The Windows program under Wine opening a file, as a user waits for it:
# the seconds from launch to its status line "Opened ..." (printed once the
# chart, the runs table and the window are drawn), this tree's program and
# another commit's (3e28af0 by default) built side by side in a worktree
# under build/, the two alternating round by round so that both see the
# same load; on Xvfb with openbox managing the windows, as on a desktop.
# Files: the 100,000-run corpus (200 machines of 500 runs, 60 benchmarks,
# CorpusShape's current shape) and 10,000 machines whose names part in
# their middle, two benchmarks each (perf/win32_names.sh's). Prints each
# round's seconds and the medians.
#
#   bash perf/win32_open.sh [COMMIT [ROUNDS]]   (after building build/windows;
#                                                the other commit's program is built here)
set -euo pipefail
cd "$(dirname "$0")/.."
commit=${1:-3e28af0}
rounds=${2:-5}
if [ "${QUORL_INSIDE_DISPLAY:-}" != 1 ]; then
  exe=build/windows/quorl.exe
  [ -f "$exe" ] || { echo "build $exe first (cmake --build build/windows --target quorl)"; exit 1; }
  base=build/names-base-$commit
  [ -d "$base" ] || git worktree add --detach "$base" "$commit" >&2
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$base" -B "$base/build/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORL_PERF=OFF -DQUORL_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/mingw-toolchain.cmake" "${launcher[@]}" >&2
  cmake --build "$base/build/windows" -j "${QUORL_JOBS:-3}" --target quorl >&2
  QUORL_INSIDE_DISPLAY=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$commit" "$rounds"
fi

tmp=$(mktemp -d /tmp/quorl-win32-open-XXXXXX)
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import json, random, sys
out = sys.argv[1]
rng = random.Random(20240602)
cpus = ["AMD Ryzen 9 7950X 16-Core Processor", "Apple M2 Pro", "Intel(R) Core(TM) i7-12700H",
        "Cortex-A76 (Raspberry Pi 5)", "AMD EPYC 9654 96-Core Processor"]
targets = ["quorl", "cpp", "gcc", "swift", "objc", "rust", "go", "zig", "java", "csharp", "python", "node"]
contributions = []
for m in range(200):
    arch = ["x86_64", "arm64", "riscv64"][m % 3]
    runs = []
    for r in range(500):
        target, opt = rng.choice(targets), rng.choice(["O2", "O3"])
        runs.append({"suite": "langs", "benchmark": "bench_%d" % rng.randrange(60), "target": target,
                     "device": rng.choice(["serial", "cpu", "gpu"]), "opt": opt, "arch": arch,
                     "params": {"lang": target, "opt": opt},
                     "samples_us": [rng.randint(1000, 5000000) for _ in range(5)]})
    contributions.append({"schema": "quorl-bench/1", "id": "machine-%d" % m, "repeats": 5,
                          "machine": {"os": "Linux 6.8", "arch": arch, "cpu": "%s #%d" % (cpus[m % 5], m),
                                      "gpu": "NVIDIA GeForce RTX 4070"}, "runs": runs})
json.dump({"contributions": contributions}, open(out + "/corpus.json", "w"))
def run(bench, k):
    return {"suite": "langs", "benchmark": bench, "target": "quorl", "device": "cpu", "opt": "O2",
            "arch": "x86_64", "samples_us": [1000 + k % 5000]}
n = 10000
json.dump({"contributions": [{"schema": "quorl-bench/1", "id": "names-m%d" % k,
                              "machine": {"os": "Linux", "arch": "x86_64",
                                          "cpu": "AMD EPYC 7763 64-Core Processor node %d (lab cluster west, rack 7, slot 12)"
                                                 % (k * 7919 % (n * 8))},
                              "runs": [run(b, k + i) for i, b in enumerate(["nbody", "fannkuch"])]}
                             for k in range(n)]},
          open(out + "/machines.json", "w"))
PY

measure() {  # EXE FILE -> seconds from launch to the "Opened" line
  QUORL_WINE_MANAGED=Y python3 - "$1" "$2" <<'PY'
import os, subprocess, sys, time
env = dict(os.environ, UX_AUTOQUIT="1500")
start = time.monotonic()
p = subprocess.Popen(["tools/wine-run", sys.argv[1], sys.argv[2]], stdout=subprocess.PIPE,
                     stderr=subprocess.DEVNULL, env=env)
opened = None
for line in p.stdout:
    if line.decode("utf-8", "replace").startswith("Opened") and opened is None:
        opened = time.monotonic() - start
p.wait()
print("%.2f" % opened if opened is not None else "none")
PY
}

ours=build/windows/quorl.exe
theirs=build/names-base-$commit/build/windows/quorl.exe
measure "$ours" samples/contributions.json >/dev/null  # each prefix warmed by a first start
measure "$theirs" samples/contributions.json >/dev/null
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg); commit $(git rev-parse --short HEAD) against $commit"
for file in corpus machines; do
  a=() b=()
  for ((r = 0; r < rounds; r++)); do
    a+=("$(measure "$ours" "$tmp/$file.json")")
    b+=("$(measure "$theirs" "$tmp/$file.json")")
  done
  python3 - "$file" "${a[*]}" "${b[*]}" "$commit" <<'PY'
import statistics, sys
name, ours, theirs, commit = sys.argv[1], sys.argv[2].split(), sys.argv[3].split(), sys.argv[4]
label = {"corpus": "100,000 runs", "machines": "10,000 machines"}[name]
try:
    a, b = statistics.median(map(float, ours)), statistics.median(map(float, theirs))
    print("%s: %.2f s against %.2f s for %s (%.2fx); rounds %s | %s" % (label, a, b, commit, a / b, " ".join(ours), " ".join(theirs)))
except ValueError:
    print("%s: not opened (%s | %s)" % (label, " ".join(ours), " ".join(theirs)))
PY
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
