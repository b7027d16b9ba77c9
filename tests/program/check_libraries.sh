#!/usr/bin/env bash
# Every shared library of the build resolves alone: its own dependencies bring in every
# symbol it uses, whatever an executable happens to link beside it.
#   check_libraries.sh <folder of the libraries>
set -uo pipefail
folder="${1:?usage: check_libraries.sh <folder of the libraries>}"
status=0
count=0
for library in "$folder"/lib*.so; do
  [ -e "$library" ] || continue
  count=$((count + 1))
  undefined="$(ldd -r "$library" 2>&1 | grep -E "undefined symbol|not found")"
  if [ -n "$undefined" ]; then
    echo "FAIL: $(basename "$library") does not resolve alone:"
    echo "$undefined" | head -n 10 | c++filt
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "FAIL: no shared library in $folder"; exit 1; }
[ "$status" -eq 0 ] && echo "$count shared libraries resolve alone"
exit "$status"
