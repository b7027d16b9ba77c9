#!/usr/bin/env bash
# Installs the build's packages, builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer (a Debug build at -O1), and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# --bench: the X server and window manager of the whole-program harness, for the recording check.
bash scripts/install-deps.sh --bench

# ccache: paths relative to the checkout, so a fresh clone elsewhere still hits.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_NOHASHDIR=1

build="${NERBO_TEST_BUILD_DIR:-$root/build-test}"
jobs="$(nproc)"
# Line tables only (-g1): the sanitizers' reports still name file and line, and the build
# takes a third less time than with full debug information.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DNERBO_SANITIZE=ON -DNERBO_WERROR=ON -DNERBO_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"

# The program as the README's run build makes it, without sanitizers: it must keep running,
# hand a second start over to the first and end on SIGTERM with exit code 0.
run_build="${NERBO_RUN_BUILD_DIR:-$root/build}"
cmake -S . -B "$run_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERBO_BUILD_TESTS=OFF
cmake --build "$run_build" -j "$jobs"
program_status=0
bash tests/program/check_program.sh "$run_build/bin/nerbo" || program_status=$?
# The same on a full data root, a tmpfs and a btrfs image, with and without its log buffer
# file (skipped, exit 77, where no mount namespace can be had, and for btrfs where no root,
# mkfs.btrfs, loop device or btrfs can be had).
for kind in tmpfs btrfs; do
  full_disk_status=0
  bash tests/program/check_full_disk.sh "$run_build/bin/nerbo" "$kind" || full_disk_status=$?
  [ "$full_disk_status" -eq 0 ] || [ "$full_disk_status" -eq 77 ] || program_status=$full_disk_status
done
# A scene recording with its speech session, finished and ended by SIGTERM under glibc's heap
# checks, through the whole-program harness: the run build's program on the simulated dongle.
bench_build="${NERBO_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERBO_BUILD_TESTS=ON \
  -DNERBO_BENCHMARKS=ON -DNERBO_SHARED_LAYERS=OFF
cmake --build "$bench_build" -j "$jobs" --target nerbo_bench bench_program
bash tests/program/check_recording_term.sh "$bench_build/bin/bench_program" "$bench_build/bin/nerbo_bench" \
  || program_status=$?

cd "$build"
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
# As root, the tests that depend on the user's privileges run once more as an ordinary user
# (NERBO_TEST_AS_USER=0 leaves that out).
user_status=0
if [[ $(id -u) -eq 0 && "${NERBO_TEST_AS_USER:-1}" != 0 ]]; then
  bash "$root/scripts/test-as-user.sh" "$build" "$@" || user_status=$?
fi
[ "$program_status" -eq 0 ] || { echo "== the run build's program failed its check =="; status=1; }
[ "$user_status" -eq 0 ] || { echo "== the tests labelled privileges failed as an ordinary user =="; status=1; }
if [ "$status" -ne 0 ]; then
  # The failing checks again, last, where a shortened log still shows them.
  echo "== failed checks =="
  grep -E "^(FAIL!|   Loc:)" Testing/Temporary/LastTest.log | tail -n 40 || true
fi
exit "$status"
