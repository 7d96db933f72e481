#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs geocentric in a window. With no display it
# runs the program on a virtual display for a few seconds and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source scripts/lib.sh

headless=
[ -n "${DISPLAY:-}" ] || headless=1
if [ -n "$headless" ]; then
    ensure_packages "${BUILD_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" xdotool imagemagick
else
    ensure_packages "${BUILD_PACKAGES[@]}"
fi
build release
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
# shellcheck source=/dev/null
source scene_facts.sh
start_xvfb
./geocentric "$@" &
program=$!
window=$(timeout 20 xdotool search --sync --name "^${GEOCENTRIC_WINDOW_TITLE}\$" | head -n 1)
[ -n "$window" ] || { echo "geocentric opened no window in 20 seconds" >&2; exit 1; }
# The window is black until the first frame is in it; then the box has turned a few frames on.
# Its brightest grey tells, in the words ImageMagick 6 and 7 both take.
screenshot="$PWD/screenshot.png"
drawn() {
    timeout 10 import -window "$window" "$screenshot" 2>/dev/null &&
        [ "$(convert "$screenshot" -colorspace gray -format '%[fx:maxima > 0]' info:)" = 1 ]
}
waited=0
until drawn; do
    ((waited++ < 200)) || { echo "geocentric drew nothing in 20 seconds" >&2; exit 1; }
    sleep 0.1
done
timeout 10 import -window "$window" "$screenshot"
echo "No display here, so geocentric ran on a virtual one; its window is in $screenshot"
