#!/usr/bin/env bash
# The Windows programs' frame rate under Wine, one at a time on one virtual screen of 1600 x 900:
# geocentric.exe's 800 x 800 window, geocentric.scr over the whole screen (/s), and its preview in
# a 320 x 240 pane of another program's window (/p), which reads each frame back and copies it.
# Wine's own fps channel reports each second's rate. Each of ROUNDS rounds runs the three in turn
# for SECONDS each; prints the median over all the seconds of each (the first two of a run left
# out), and its ratio to the window's.
# Usage: windows_rate.sh BUILD [ROUNDS [SECONDS]]   (BUILD: the windows preset's folder, tests built)
set -uo pipefail
build=$(realpath "$1")
rounds=${2:-3}
seconds=${3:-8}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../scripts/lib.sh
source "$source_dir/scripts/lib.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"
export GEOCENTRIC_XVFB_SCREEN=1600x900x24
start_xvfb || exit 1
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
# The tests' prefix, made by scripts/wine.sh, run without its WINEDEBUG=-all.
"$source_dir/scripts/wine.sh" cmd /c exit >/dev/null 2>&1
export WINEPREFIX=${GEOCENTRIC_WINEPREFIX:-$source_dir/build/wine-prefix} WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

rate() {  # NAME PROGRAM ARGUMENT...
    local name=$1
    shift
    (cd "$build" && WINEDEBUG=fps GALLIUM_DRIVER=llvmpipe timeout "$((seconds + 3))" \
        /usr/lib/wine/wine64 "$@" >/dev/null 2>"$work/fps")
    grep -o 'approx [0-9.]*' "$work/fps" | awk '{ print $2 }' | tail -n +3 >>"$work/$name"
}
median() { sort -n "$work/$1" 2>/dev/null | awk '{ v[NR] = $1 } END { printf "%d", NR ? v[int((NR + 1) / 2)] : 0 }'; }
for _ in $(seq "$rounds"); do
    rate window ./geocentric.exe
    rate screen ./geocentric.scr /s
    rate preview tests/support/preview-host.exe geocentric.scr 320 240 "$seconds"
done
window=$(median window)
screen=$(median screen)
preview=$(median preview)
printf '%-44s %8s %8s\n' "under Wine ($rounds rounds of $seconds s)" "frames/s" "ratio"
for line in "geocentric.exe, the 800 x 800 window:$window" "geocentric.scr /s, 1600 x 900:$screen" \
    "geocentric.scr /p, a 320 x 240 pane:$preview"; do
    printf '%-44s %8d %8s\n' "${line%%:*}" "${line##*:}" \
        "$(awk -v a="${line##*:}" -v b="$window" 'BEGIN { printf "%.2f", b ? a / b : 0 }')"
done
