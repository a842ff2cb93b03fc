#!/usr/bin/env bash
# Benchmarks of this tree against another commit's tree, built side by
# side: the commit is checked out in a git worktree under build/, given
# this tree's perf/names_bench.cpp, perf/open_bench.cpp and the corpora
# they read (perf/CorpusShape.*; all use only calls that the earlier trees
# have), built Release, and figures.py runs
# both executables alternately, round by round, so that both see the same
# load. Prints figures.py's Markdown.
#
#   bash perf/names_baseline.sh [COMMIT [FILTER [ROUNDS]]]
#
# COMMIT defaults to 3e28af0, FILTER to the heat map's first draw at the
# 100,000-run corpus, ROUNDS to 5. QUORL_JOBS: compile jobs (3). The first
# open, the bar charts' first draw and the peak after the open at 100,000
# and 1,000,000 runs:
#
#   bash perf/names_baseline.sh 3e28af0 '^Open/|Names/barsFirstDraw' 5
set -euo pipefail
cd "$(dirname "$0")/.."
commit=${1:-3e28af0}
filter=${2:-Names/heatMapFirstDraw}
rounds=${3:-5}
jobs=${QUORL_JOBS:-3}
tree=build/names-base-$commit
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

if [ ! -d "$tree" ]; then
  git worktree add --detach "$tree" "$commit" >&2
fi
cp perf/names_bench.cpp perf/open_bench.cpp perf/CorpusShape.h perf/CorpusShape.cpp "$tree/perf/"
cmake -S "$tree" -B "$tree/build/perf" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF "${launcher[@]}" >&2
cmake --build "$tree/build/perf" -j "$jobs" --target quorl_perf >&2
python3 perf/figures.py --filter "$filter" --repetitions "$rounds" \
  --baseline "$tree/build/perf" --baseline-label "$commit"
