#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs geocentric in a window. With no display it
# runs the program on a virtual display for a few seconds and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

headless=
[ -n "${DISPLAY:-}" ] || headless=1
if [ -n "$headless" ]; then
    ensure_packages "${BUILD_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" xdotool imagemagick
else
    ensure_packages "${BUILD_PACKAGES[@]}"
fi
build build/release Release -DBUILD_TESTING=OFF
cd build/release

if [ -z "$headless" ]; then
    exec ./geocentric "$@"
fi

program=
finish() {
    if [ -n "$program" ]; then
        kill "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
    fi
    stop_xvfb
}
trap finish EXIT
start_xvfb
./geocentric "$@" &
program=$!
window=$(timeout 20 xdotool search --sync --name '^Maybe we -are- the center of the universe' | head -n 1)
sleep "${GEOCENTRIC_SHOT_DELAY:-4}"
screenshot="$PWD/screenshot.png"
import -window "$window" "$screenshot"
echo "No display here, so geocentric ran on a virtual one; its window is in $screenshot"
