#!/usr/bin/env bash
# Builds a base commit in a worktree beside this one (same build type and
# flags), then measures its plug-in library against this tree's in one run of
# plug_bench on one pinned core, the two libraries' repetitions interleaved at
# random, and prints a Markdown table of medians and ratios (after / before).
#
#   bench/compare.sh [BASE_COMMIT]
#
# BASE_COMMIT defaults to 9652823, where the audio-path speed work started.
# Environment: BASE_DIR (the base worktree, default <this tree>-base), CPU
# (the core to pin, default 5), REPS (repetitions, default 9), MIN_TIME
# (seconds per repetition, default 0.5), JOBS (build jobs, default 4).
set -euo pipefail

here=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
base=${1:-9652823}
base_dir=${BASE_DIR:-$here-base}
cpu=${CPU:-5}
reps=${REPS:-9}
min_time=${MIN_TIME:-0.5}
jobs=${JOBS:-4}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work} CCACHE_NOHASHDIR=1

if [ -d "$base_dir" ]; then
  git -C "$base_dir" checkout -q --detach "$base"
else
  git -C "$here" worktree add -q --detach "$base_dir" "$base"
fi

configure() {
  cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
}
configure "$base_dir"
cmake --build "$base_dir/build" -j "$jobs" --target pemrix >/dev/null
configure "$here"
cmake --build "$here/build" -j "$jobs" --target pemrix plug_bench >/dev/null

out=$(mktemp --suffix=.json)
taskset -c "$cpu" "$here/build/bench/plug_bench" \
  --benchmark_enable_random_interleaving=true --benchmark_repetitions="$reps" \
  --benchmark_min_time="$min_time" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out" \
  before="$base_dir/build/pemrix.clap" after="$here/build/pemrix.clap" >/dev/null

python3 - "$out" "$reps" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {}
for b in runs:
    if b.get("aggregate_name") == "median":
        lib, factor, kind, block = b["run_name"].split("/")
        med[(lib, f"{factor} {kind}", block.split(":")[1])] = b["ns_per_frame"] * 1e9
order = ["X2 Clean", "X4 Clean", "X8 Clean", "X16 Clean",
         "X4 Subtle", "X4 Heavy", "X4 Warm", "X4 Fuzz", "X4 Chew", "X4 Fold"]
rows = [s for s in order if ("before", s, "128") in med]
print(f"Medians of {sys.argv[2]} interleaved repetitions, ns per stereo host frame.\n")
print("| setting | before, 128 | after, 128 | ratio | before, 1024 | after, 1024 | ratio |")
print("|---|---|---|---|---|---|---|")
for s in rows:
    cells = []
    for block in ("128", "1024"):
        b, a = med[("before", s, block)], med[("after", s, block)]
        cells += [f"{b:.1f}", f"{a:.1f}", f"{a / b:.2f}"]
    print(f"| {s} | " + " | ".join(cells) + " |")
PY
rm -f "$out"
