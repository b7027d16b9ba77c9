#!/usr/bin/env bash
# A scene recording with its speech session, finished on the live page, then SIGTERM, as at a
# logout: the program must end with exit code 0 after its shut-down, never by a signal, leave
# no crash report and print no heap diagnostic. The program runs under glibc's heap checks:
# no per-thread cache, so a chunk freed twice meets itself at the top of its bin, and freed
# memory overwritten, so a late use of it goes wrong at once. Through the whole-program
# harness (benchmarks/program: a private X server, the simulated dongle, the test cloud and
# speech service), several times, since what a thread frees at its end races the exit. Every
# second run reaches the cloud and the speech service over TLS, as the program reaches the
# real ones: then the network and speech threads hold OpenSSL's records of their own as well.
#   check_recording_term.sh <bench_program> <nerbo_bench> [runs]
set -uo pipefail

bench="$(readlink -f "${1:?usage: check_recording_term.sh <bench_program> <nerbo_bench> [runs]}")"
program="$(readlink -f "${2:?usage: check_recording_term.sh <bench_program> <nerbo_bench> [runs]}")"
runs="${3:-3}"
[ -x "$bench" ] || { echo "no harness at $bench"; exit 1; }
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
command -v Xvfb >/dev/null && command -v openbox >/dev/null \
  || { echo "FAIL: no Xvfb or openbox (scripts/install-deps.sh --bench installs them)"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/nerbo-term.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The tunables, not MALLOC_CHECK_: that needs glibc's debugging library preloaded, which the
# programs the program starts inherit as well, and with it the program's start now and then
# never got past its connection to the session bus.
checks=(--program-env "GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.perturb=165")

failed=0
for run in $(seq 1 "$runs"); do
  out="$work/run$run.log"
  tls=()
  [ $((run % 2)) -eq 0 ] && tls=(--tls)
  # The harness keeps the run folder with --keep; the program's output is read from it.
  TMPDIR="$work" timeout 600 "$bench" --program "$program" --mode page --seconds 12 --finish-after 5 \
    --end term --round-trips 0 --keep "${tls[@]}" "${checks[@]}" >"$out" 2>&1
  status=$?
  folder="$(sed -n 's/^run folder kept: //p' "$out" | tail -n 1)"
  code="$(grep -o '"exit_code":-\?[0-9]*' "$out" | tail -n 1 | cut -d: -f2)"
  why=""
  if [ "$status" -ne 0 ] || [ -z "$code" ]; then
    why="the harness ended with $status before the program's end"
  elif [ "$code" -gt 128 ]; then
    why="the program died by signal $((code - 128)) at its end"
  elif [ "$code" -ne 0 ]; then
    why="the program ended with code $code"
  elif [ -n "$folder" ] && grep -qE 'double free|corrupt|free\(\): |malloc\(\): |realloc\(\): ' "$folder/program/program.log"; then
    why="the program printed a heap diagnostic"
  elif [ -n "$folder" ] && [ -n "$(find "$folder/program/data/log" -name '*.dmp' 2>/dev/null)" ]; then
    why="a crash report was written"
  fi
  if [ -n "$why" ]; then
    failed=$((failed + 1))
    echo "FAIL, run $run of $runs${tls:+ (TLS)}: $why"
    echo "== the harness's last lines =="
    grep -v '^RESULT ' "$out" | tail -n 20 | cut -c1-300
    [ -n "$folder" ] && { echo "== the program's last lines =="; tail -n 15 "$folder/program/program.log"; }
  else
    echo "run $run of $runs${tls:+ (TLS)}: ended by SIGTERM with exit code 0"
  fi
  [ -n "$folder" ] && rm -rf "$folder"
done
[ "$failed" -eq 0 ] || { echo "FAIL: $failed of $runs runs"; exit 1; }
echo "recording check passed: $runs recordings with their speech sessions finished and ended by SIGTERM, each with 0"
