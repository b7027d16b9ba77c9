#!/usr/bin/env bash
# Starts a built nerbo, offscreen, with its data root (vorxdata beside the program) on a full
# filesystem, mounted in a mount namespace of this script's own and filled with a ballast
# file: a small tmpfs, which writes a changed block in place, or a btrfs image on a loop
# device, which puts a changed block elsewhere, so that even a file whose blocks were reserved
# needs a free block for every write. First with no log buffer file (a first start), then with
# the one a start on the same filesystem with room left (<data root>/cache/vorx.buffer). Each
# time the program must keep running and end on SIGTERM with exit code 0. Skips (exit 77)
# where neither root nor a user namespace allows a mount namespace, and for btrfs where root,
# mkfs.btrfs, a loop device or the kernel's btrfs cannot be had. The waits are bounds for a
# hung program.
#   check_full_disk.sh <path of nerbo> [tmpfs|btrfs]
set -uo pipefail

program="$(readlink -f "${1:?usage: check_full_disk.sh <path of nerbo> [tmpfs|btrfs]}")"
kind="${2:-tmpfs}"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
case "$kind" in
  tmpfs) ways=("--mount" "--user --map-root-user --mount") ;;
  btrfs) ways=("--mount") ;; # a block device is mounted by root only
  *) echo "unknown filesystem $kind (tmpfs or btrfs)"; exit 1 ;;
esac

skip() {
  echo "SKIP: full-disk check on $kind: $*"
  exit 77
}

if [ "${NERBO_FULL_DISK_INSIDE:-}" != 1 ]; then
  for way in "${ways[@]}"; do
    # shellcheck disable=SC2086
    if unshare $way --propagation private true 2>/dev/null; then
      # shellcheck disable=SC2086
      exec env NERBO_FULL_DISK_INSIDE=1 unshare $way --propagation private bash "$0" "$program" "$kind"
    fi
  done
  [ "$kind" = btrfs ] && skip "no mount namespace as root:" "$(unshare --mount true 2>&1 | head -n 1)"
  skip "no mount namespace (unshare --mount needs root or user namespaces):" \
    "$(unshare --mount true 2>&1 | head -n 1)"
fi

if [ "$kind" = btrfs ]; then
  mkfs="$(PATH="$PATH:/usr/sbin:/sbin" command -v mkfs.btrfs)" || skip "mkfs.btrfs not found (package btrfs-progs)"
  [ -c /dev/loop-control ] || skip "no loop device: /dev/loop-control is missing"
  grep -qw btrfs /proc/filesystems || skip "the kernel has no btrfs (not in /proc/filesystems)"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/nerbo-fulldisk.XXXXXX")"
pid=""
finish() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  # A loop device mount(8) set up lets go of the image once the mount is gone.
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
if [ "$kind" = btrfs ]; then
  # mkfs.btrfs makes no smaller filesystem in its usual layout.
  truncate -s 128m "$work/data.btrfs" || fail "cannot make the image $work/data.btrfs"
  out="$("$mkfs" -q -f "$work/data.btrfs" 2>&1)" || fail "mkfs.btrfs failed: $out"
  out="$(mount -t btrfs -o loop,nosuid,nodev "$work/data.btrfs" "$data" 2>&1)" \
    || skip "cannot mount the image on a loop device: $out"
else
  mount -t tmpfs -o size=32m,mode=0755 tmpfs "$data" || fail "cannot mount a tmpfs on $data"
fi

run() {
  exec env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=offscreen PULSE_SERVER="unix:$work/run/no-sound-server" LANG=C.UTF-8 \
    "$work/app/nerbo"
}

# Fills the data root: btrfs takes more after a sync has put the writes before in place, so
# until a round adds nothing; then a write must be refused.
fill() {
  local before=-1 size
  for _ in $(seq 1 16); do
    dd if=/dev/zero of="$data/.ballast" bs=64k oflag=append conv=notrunc status=none 2>/dev/null
    sync
    size=$(stat -c %s "$data/.ballast")
    [ "$size" -eq "$before" ] && break
    before=$size
  done
  if dd if=/dev/zero of="$data/.probe" bs=4k count=1 conv=fsync status=none 2>/dev/null; then
    rm -f "$data/.probe"
    fail "the data root still takes writes after filling it"
  fi
  rm -f "$data/.probe"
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

# A start with room makes the buffer file; the next start finds the disk full. (btrfs frees
# the ballast's blocks when the removal is committed.)
rm -f "$data/.ballast"
sync
start_and_end "with-room"
[ -s "$buffer" ] || fail "with-room: no buffer file at $buffer"
fill
start_and_end "buffer-file-kept"

echo "full-disk check passed: on a full $kind data root the program ran and SIGTERM ended it with 0," \
  "without and with its log buffer file"
