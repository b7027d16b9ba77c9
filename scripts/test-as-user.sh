#!/usr/bin/env bash
# Runs the tests labelled "privileges" once more as an ordinary user. Root opens every device
# node, echo socket and folder, so a run as root alone cannot show what a user at the seat
# meets. scripts/test.sh calls this when it runs as root.
#
#   scripts/test-as-user.sh <build dir> [ctest arguments]
#
# The user is NERBO_TEST_USER (default nerbo-test), made when missing. Exits with ctest's status.
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
user="${NERBO_TEST_USER:-nerbo-test}"

if [[ $(id -u) -ne 0 ]]; then
  echo "test-as-user: needs root to act as $user" >&2
  exit 2
fi
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --create-home --user-group --shell /usr/sbin/nologin "$user"
  echo "test-as-user: made the user $user"
fi
home="$(getent passwd "$user" | cut -d: -f6)"
group="$(id -gn "$user")"

as_user() { runuser -u "$user" -- "$@"; }

# The user must reach the programs and the sources the tests read: open the folders above
# them for search only where they are closed, and say so.
open_path() {
  local target="$1" dir="" part
  local -a parts
  IFS=/ read -ra parts <<<"${target#/}"
  for part in "${parts[@]}"; do
    dir="$dir/$part"
    if ! as_user test -x "$dir"; then
      chmod o+x "$dir"
      echo "test-as-user: $dir was closed to other users; opened it for search (o+x)"
    fi
  done
}
open_path "$build"
open_path "$source_dir"
# A umask of 077 leaves the trees unreadable to others.
for sentinel in "$build/CTestTestfile.cmake" "$source_dir/CMakeLists.txt"; do
  if ! as_user test -r "$sentinel"; then
    chmod -R o+rX "$(dirname "$sentinel")"
    echo "test-as-user: $(dirname "$sentinel") was unreadable for other users; made it readable (o+rX)"
  fi
done

# CTest writes its logs beside the test file it reads: a folder of the user's own that
# includes the build's tests.
run="$build/as-$user"
rm -rf "$run"
install -d -o "$user" -g "$group" "$run"
printf 'subdirs("%s")\n' "$build" >"$run/CTestTestfile.cmake"

echo "== the tests labelled privileges, as $user =="
cd "$run"
status=0
# Without a filter of the caller's, no test under the label is an error: the pass saw nothing.
no_tests=()
(($# == 0)) && no_tests=(--no-tests=error)
# A clean environment: root's runtime folder, session bus and home are not the user's.
as_user env -i PATH="$PATH" HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 \
  TMPDIR=/tmp NERBO_GRAB_DIR="$run/test-grabs" \
  ctest --output-on-failure -L privileges "${no_tests[@]}" -j "$(nproc)" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "== failed checks as $user =="
  grep -E "^(FAIL!|   Loc:)" Testing/Temporary/LastTest.log | tail -n 40 || true
fi
exit "$status"
