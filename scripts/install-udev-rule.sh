#!/usr/bin/env bash
# Installs nerbo's udev rule, which gives the user at the seat the dongle's HID nodes, and applies
# it to a dongle already plugged in, so no replug is needed. Idempotent: an identical installed
# rule is left alone. Installs directly as root, through sudo otherwise. Never fails the caller:
# where udev does not run (a container) or refuses, it says so in one line and ends with 0.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rule="$root/udev/70-nerbo-quillor.rules"
rules_dir="${NERBO_UDEV_RULES_DIR:-/etc/udev/rules.d}"
target="$rules_dir/$(basename "$rule")"
reload="udevadm control --reload && udevadm trigger --action=change --subsystem-match=hidraw"

if cmp -s "$rule" "$target"; then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
if ! $SUDO install -D -m 0644 "$rule" "$target"; then
  echo "udev rule not installed ($target): without it only root may open the dongle; see README"
  exit 0
fi
echo "udev rule installed: $target"

if [[ ! -S /run/udev/control ]] || ! command -v udevadm >/dev/null 2>&1; then
  echo "udev does not run here (no /run/udev/control): the rule is in place for when it does"
  exit 0
fi
if ! $SUDO udevadm control --reload --timeout=10 || ! $SUDO udevadm trigger --action=change --subsystem-match=hidraw; then
  echo "udev did not apply the rule: replug the dongle, or run as root: $reload"
  exit 0
fi
# The seat's ACL is set by udev's workers; the program opens the dongle right after.
$SUDO udevadm settle --timeout=10 || true
echo "udev rule applied to the dongle's HID nodes"
