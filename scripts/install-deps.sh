#!/usr/bin/env bash
# Installs every Debian package that nerbo's build, the program and its tests need.
# Idempotent; installs directly as root, through sudo otherwise. Pass --fuzz to add clang for the fuzz targets,
# --bench to add the X server and window manager of the whole-program benchmark (benchmarks/program).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools libqt5sql5-sqlite
  qtbase5-private-dev libqt5x11extras5-dev
  libqt5websockets5-dev qtmultimedia5-dev libqt5multimedia5-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio libgstreamer1.0-dev
  libhidapi-dev libudev-dev libpulse-dev
  libssl-dev zlib1g-dev
  libmp3lame-dev libmpg123-dev libsoxr-dev libspeexdsp-dev
  libqrcodegencpp-dev
  zbar-tools
  pulseaudio pulseaudio-utils
  libcpp-httplib-dev
  dbus-daemon
  xvfb
  btrfs-progs
  libsqlite3-dev
  qtwebengine5-dev
  python3
  apngasm apngdis
  fonts-noto-core fonts-droid-fallback fonts-vlgothic
  fonts-dejavu-core fonts-liberation2
)
for option in "$@"; do
  case "$option" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --bench) packages+=(xvfb openbox) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
