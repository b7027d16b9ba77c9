#!/usr/bin/env bash
# Installs the build's packages and the dongle's udev rule, builds nerbo and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
bash scripts/install-udev-rule.sh

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
build="$root/build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERBO_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
exec "$build/bin/nerbo" "$@"
