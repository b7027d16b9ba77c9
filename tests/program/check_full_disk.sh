#!/usr/bin/env bash
# Starts a built nerbo, offscreen, with its data root (vorxdata beside the program) on a full
# filesystem: a small tmpfs filled with a ballast file, mounted in a mount namespace of this
# script's own. First with no log buffer file (a first start), then with the one a start on
# the same filesystem with room left (<data root>/cache/vorx.buffer). Each time the program
# must keep running and end on SIGTERM with exit code 0. Skips (exit 77) where neither root
# nor a user namespace allows a mount namespace. The waits are bounds for a hung program.
#   check_full_disk.sh <path of nerbo>
set -uo pipefail

program="$(readlink -f "${1:?usage: check_full_disk.sh <path of nerbo>}")"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }

if [ "${NERBO_FULL_DISK_INSIDE:-}" != 1 ]; then
  for way in "--mount" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086
    if unshare $way --propagation private true 2>/dev/null; then
      # shellcheck disable=SC2086
      exec env NERBO_FULL_DISK_INSIDE=1 unshare $way --propagation private bash "$0" "$program"
    fi
  done
  echo "SKIP: full-disk check: no mount namespace (unshare --mount needs root or user namespaces):" \
    "$(unshare --mount true 2>&1 | head -n 1)"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/nerbo-fulldisk.XXXXXX")"
pid=""
finish() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  umount -l "$work/app/vorxdata" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: full-disk check: $*"
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "== $(basename "$log") (last lines) =="; tail -n 40 "$log"; }
  done
  exit 1
}

# shellcheck source=program_copy.sh
. "$(dirname "${BASH_SOURCE[0]}")/program_copy.sh"
mkdir -p "$work/app/vorxdata" "$work/home" "$work/run" "$work/tmp"
chmod 700 "$work/run"
copy_program "$program" "$work/app"
data="$work/app/vorxdata"
mount -t tmpfs -o size=32m,mode=0755 tmpfs "$data" || fail "cannot mount a tmpfs on $data"

run() {
  exec env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=offscreen PULSE_SERVER="unix:$work/run/no-sound-server" LANG=C.UTF-8 \
    "$work/app/nerbo"
}

fill() {
  dd if=/dev/zero of="$data/.ballast" bs=64k status=none 2>/dev/null
  sync
  local free
  free=$(( $(stat -f -c '%a * %S' "$data") ))
  [ "$free" -eq 0 ] || fail "the data root still has $free bytes free after filling it"
}

# Starts the program with its output in $1.log, sees it run, ends it with SIGTERM: it must
# end with 0.
start_and_end() {
  local name="$1" socket="$work/run/nerbo" code
  run >"$work/$name.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    [ -S "$socket" ] && break
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; code=$?; pid=""; fail "$name: the program ended at start with code $code"; }
    sleep 0.1
  done
  [ -S "$socket" ] || fail "$name: the program made no single-instance socket within 60 s"
  sleep 2
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; code=$?; pid=""; fail "$name: the program ended after its start with code $code"; }
  kill -TERM "$pid"
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$name: the program was still running 60 s after SIGTERM"
  wait "$pid"
  code=$?
  pid=""
  [ "$code" -lt 128 ] || fail "$name: the program died by signal $((code - 128))"
  [ "$code" -eq 0 ] || fail "$name: the program ended on SIGTERM with code $code"
  [ -e "$socket" ] && fail "$name: the single-instance socket was left behind"
}

buffer="$data/cache/vorx.buffer"

# A first start on a full disk: no buffer file can be made.
fill
start_and_end "no-buffer-file"
[ -s "$buffer" ] && fail "no-buffer-file: a buffer file of $(stat -c %s "$buffer") bytes was made on a full disk"
grep -q "log buffer file not used" "$work/no-buffer-file.log" \
  || fail "no-buffer-file: the log did not say that it runs without its buffer file"

# A start with room makes the buffer file; the next start finds the disk full.
rm -f "$data/.ballast"
start_and_end "with-room"
[ -s "$buffer" ] || fail "with-room: no buffer file at $buffer"
fill
start_and_end "buffer-file-kept"

echo "full-disk check passed: on a full data root the program ran and SIGTERM ended it with 0," \
  "without and with its log buffer file"
