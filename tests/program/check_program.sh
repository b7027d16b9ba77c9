#!/usr/bin/env bash
# Starts a built nerbo as a user would, offscreen, with a home, a runtime folder and a data
# root of its own: the program must keep running, a second start must hand over to it and
# exit 0, and SIGTERM must end the first with exit code 0 after its shut-down. Then on a
# private X server (Xvfb) that goes away under it, as at a logout: the program must end by the
# xcb plug-in's exit code 1 after its shut-down, not by a signal, leaving no crash report, no
# socket and an empty write-ahead log. The waits are bounds for a hung program on a loaded
# machine, not measures of speed.
#   check_program.sh <path of nerbo>
set -uo pipefail

program="$(readlink -f "${1:?usage: check_program.sh <path of nerbo>}")"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/nerbo-check.XXXXXX")"
first=""
xvfb=""
finish() {
  [ -n "$first" ] && kill -KILL "$first" 2>/dev/null
  [ -n "$xvfb" ] && kill -KILL "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work"/first.log "$work"/second.log "$work"/gone.log; do
    [ -f "$log" ] && { echo "== $(basename "$log") (last lines) =="; tail -n 40 "$log"; }
  done
  exit 1
}

# shellcheck source=program_copy.sh
. "$(dirname "${BASH_SOURCE[0]}")/program_copy.sh"
mkdir -p "$work/home" "$work/run" "$work/tmp"
chmod 700 "$work/run"
copy_program "$program" "$work/app"

# Offscreen, or on the X display in $display.
run() {
  local platform=offscreen
  [ -n "${display:-}" ] && platform=xcb
  exec env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM="$platform" ${display:+DISPLAY="$display"} \
    PULSE_SERVER="unix:$work/run/no-sound-server" LANG=C.UTF-8 \
    "$work/app/nerbo" "$@"
}

socket="$work/run/nerbo"
run >"$work/first.log" 2>&1 &
first=$!
for _ in $(seq 1 600); do
  [ -S "$socket" ] && break
  kill -0 "$first" 2>/dev/null || { wait "$first"; fail "the program ended at start with code $?"; }
  sleep 0.1
done
[ -S "$socket" ] || fail "the program made no single-instance socket within 60 s"
sleep 2
kill -0 "$first" 2>/dev/null || { wait "$first"; fail "the program ended after its start with code $?"; }

started=$(date +%s%N)
timeout 60 bash -c "$(declare -f run); work='$work'; run" >"$work/second.log" 2>&1
code=$?
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$code" -ne 124 ] || fail "a second start was still running after 60 s"
[ "$code" -eq 0 ] || fail "a second start exited with code $code"
kill -0 "$first" 2>/dev/null || fail "the first copy ended when the second started"
# The second start's road, from its own lines: it found the first copy, and the next and last
# thing it wrote was its application object's end: no server, time-out or shut-down of its own.
grep -q '"creater server\."$' "$work/second.log" && fail "a second start made a server of its own"
road="$(sed -n '/"Have already connected to server\."$/,$p' "$work/second.log")"
[ -n "$road" ] || fail "a second start did not find the first copy"
[ "$(printf '%s\n' "$road" | wc -l)" -eq 2 ] && printf '%s\n' "$road" | tail -n 1 | grep -q '"~single application"$' \
  || fail "a second start did more than hand over and end"
# the hand-over: the first copy took the second's contact
for _ in $(seq 1 600); do
  grep -q "new connection coming" "$work/first.log" && break
  sleep 0.1
done
grep -q "new connection coming" "$work/first.log" || fail "the first copy never took the second start's contact"

kill -TERM "$first"
for _ in $(seq 1 600); do
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$first" 2>/dev/null && fail "the program was still running 60 s after SIGTERM"
wait "$first"
code=$?
first=""
[ "$code" -eq 0 ] || fail "the program ended on SIGTERM with code $code"
[ -e "$socket" ] && fail "the single-instance socket was left behind"
grep -q "~single application" "$work/first.log" || fail "no shut-down line in the program's output"

# The display gone: Xvfb writes its display number once it takes connections.
command -v Xvfb >/dev/null || fail "no Xvfb (scripts/install-deps.sh installs it)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 600); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended at its start: $(tail -n 3 "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb named no display within 60 s"
display=":$(tr -d '[:space:]' < "$work/display")" run >"$work/gone.log" 2>&1 &
first=$!
for _ in $(seq 1 600); do
  [ -S "$socket" ] && break
  kill -0 "$first" 2>/dev/null || { wait "$first"; fail "the program ended at its start on the display with code $?"; }
  sleep 0.1
done
[ -S "$socket" ] || fail "the program on the display made no single-instance socket within 60 s"
sleep 2
kill -0 "$first" 2>/dev/null || { wait "$first"; fail "the program on the display ended after its start with code $?"; }
kill -TERM "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=""
for _ in $(seq 1 600); do
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$first" 2>/dev/null && fail "the program was still running 60 s after its display went"
wait "$first"
code=$?
first=""
[ "$code" -lt 128 ] || fail "the program died by signal $((code - 128)) when its display went"
[ "$code" -eq 1 ] || fail "the program ended with code $code when its display went, not the xcb plug-in's 1"
grep -q "shut-down done inside exit" "$work/gone.log" || fail "no shut-down line in the output of the program whose display went"
dumps=$(find "$work/app/vorxdata/log" -name '*.dmp' 2>/dev/null)
[ -z "$dumps" ] || fail "a crash report was written: $dumps"
[ -e "$socket" ] && fail "the single-instance socket was left behind when the display went"
wal="$work/app/vorxdata/db/vorxdb.db-wal"
[ ! -s "$wal" ] || fail "the write-ahead log holds $(stat -c %s "$wal") bytes after the display went"
echo "program check passed: running, second start exited 0 in $elapsed ms, SIGTERM ended it with 0," \
  "the display's end with 1 after its shut-down"
