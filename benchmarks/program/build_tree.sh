#!/usr/bin/env bash
# Builds the benchmark program of another commit with this benchmark, for a side-by-side run:
#   benchmarks/program/build_tree.sh COMMIT FOLDER [JOBS]
# makes FOLDER a detached git worktree of COMMIT (when it is none yet), copies this folder
# into its benchmarks/ (a commit without it gets it; one with it gets this version), and
# configures FOLDER/build-bench as RelWithDebInfo without sanitizers, with the test kit and
# the benchmarks, the layers static as in the program's own build; then builds nerbo_bench
# and bench_program with JOBS jobs (4 by default). Prints the bin folder to pass to
# compare_program.py.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  sed -n '2,9p' "$0" >&2
  exit 2
fi
commit=$1
folder=$2
jobs=${3:-4}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)

if [[ ! -e "$folder/.git" ]]; then
  git -C "$repo" worktree add --detach "$folder" "$commit"
fi
folder=$(cd "$folder" && pwd)
if [[ "$folder" != "$repo" ]]; then
  mkdir -p "$folder/benchmarks/program"
  cp -r "$here"/. "$folder/benchmarks/program/"
fi

export CCACHE_BASEDIR="$folder" CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime" CCACHE_NOHASHDIR=1
cmake -S "$folder" -B "$folder/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERBO_BUILD_TESTS=ON \
  -DNERBO_BENCHMARKS=ON -DNERBO_SHARED_LAYERS=OFF -DNERBO_SANITIZE=OFF >/dev/null
cmake --build "$folder/build-bench" -j "$jobs" --target nerbo_bench bench_program
echo "$folder/build-bench/bin"
