#!/usr/bin/env bash
# What a changed earth image costs the real program's animation: in a window with the default
# images, solid earth images are renamed into place one after another (8192 x 8192, 4096 x 4096,
# 8192 x 8192 again, then 1000 x 1000, 2048 x 2048 and 5400 x 2700), 4 s apart. For each: the
# median frame in the 3 s before it, the longest frame in the 3 s after it, their ratio, and how
# long until the globe wore it. Medians of RUNS runs, on llvmpipe, on a virtual screen of its own.
# Usage: change_hitch.sh BUILD [RUNS [PROGRAM]]   (BUILD: a build folder with the benchmarks;
# PROGRAM: another geocentric to measure, the build's by default)
set -uo pipefail
build=$(realpath "$1")
runs=${2:-3}
program=$(realpath "${3:-$build/geocentric}")
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"
start_xvfb || exit 1
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
counter=$build/tests/support/libframe_counter.so
for image in "$GEOCENTRIC_EARTH_IMAGE" "$GEOCENTRIC_SPACE_IMAGE" "$GEOCENTRIC_STAR_IMAGE"; do
    cp "$build/$image" "$work/"
done

# Each change: its size and its colour, one channel of which stands out at the globe's centre.
changes=("8192 8192 255 0 0" "4096 4096 0 255 0" "8192 8192 0 0 255" "1000 1000 255 0 0"
    "2048 2048 0 255 0" "5400 2700 0 0 255")
for i in "${!changes[@]}"; do
    read -r width height r g b <<<"${changes[$i]}"
    perl -e 'my ($w, $h, @rgb) = @ARGV; print "P6\n$w $h\n255\n", pack("C3", @rgb) x ($w * $h)' \
        "$width" "$height" "$r" "$g" "$b" >"$work/change$i.ppm"
done

# One run: a line per change, "MEDIAN_MS LONGEST_MS SHOWN_AFTER_MS".
one_run() {
    local pid centre=$((GEOCENTRIC_WINDOW_SIZE / 2)) i
    rm -f "$work/frames.log" "$work/changes"
    cp "$build/$GEOCENTRIC_EARTH_IMAGE" "$work/"
    (cd "$work" && LD_PRELOAD=$counter GEOCENTRIC_FRAME_LOG=$work/frames.log \
        GEOCENTRIC_PROBE="$centre $centre" GEOCENTRIC_PROBE_FILE=$work/probe \
        GALLIUM_DRIVER=llvmpipe LIBGL_ALWAYS_SOFTWARE=1 exec "$program" >/dev/null 2>&1) &
    pid=$!
    sleep 5
    for i in "${!changes[@]}"; do
        cp "$work/change$i.ppm" "$work/incoming.ppm"
        echo "$(date +%s%N) ${changes[$i]}" >>"$work/changes"
        mv "$work/incoming.ppm" "$work/$GEOCENTRIC_EARTH_IMAGE"
        sleep 4
    done
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
    awk 'NR == FNR { at[NR] = $1; want[NR] = ($4 == 255 ? 1 : $5 == 255 ? 2 : 3); n = NR; next }
        { t[++f] = $1; c[f, 1] = $2; c[f, 2] = $3; c[f, 3] = $4 }
        END {
            for (k = 1; k <= n; k++) {
                m = 0; longest = 0; shown = -1
                for (j = 2; j <= f; j++) {
                    gap = (t[j] - t[j - 1]) / 1e6
                    if (t[j] < at[k] && t[j] >= at[k] - 3e9) d[++m] = gap
                    if (t[j] >= at[k] && t[j] <= at[k] + 3e9 && gap > longest) longest = gap
                    w = want[k]; o1 = w % 3 + 1; o2 = (w + 1) % 3 + 1
                    if (shown < 0 && t[j] >= at[k] && c[j, w] > c[j, o1] + 20 && c[j, w] > c[j, o2] + 20)
                        shown = (t[j] - at[k]) / 1e6
                }
                for (x = 2; x <= m; x++) { v = d[x]; for (y = x - 1; y >= 1 && d[y] > v; y--) d[y + 1] = d[y]; d[y + 1] = v }
                printf "%.1f %.1f %.0f\n", d[int((m + 1) / 2)], longest, shown
                delete d
            }
        }' "$work/changes" "$work/frames.log"
}

for ((run = 0; run < runs; run++)); do one_run >"$work/run$run"; done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-12s %10s %11s %7s %14s\n' image 'median ms' 'longest ms' ratio 'on globe ms'
for i in "${!changes[@]}"; do
    read -r width height _ <<<"${changes[$i]}"
    line=$((i + 1))
    med=$(for ((run = 0; run < runs; run++)); do sed -n "${line}p" "$work/run$run" | cut -d' ' -f1; done | median)
    long=$(for ((run = 0; run < runs; run++)); do sed -n "${line}p" "$work/run$run" | cut -d' ' -f2; done | median)
    shown=$(for ((run = 0; run < runs; run++)); do sed -n "${line}p" "$work/run$run" | cut -d' ' -f3; done | median)
    ratio=$(for ((run = 0; run < runs; run++)); do
        sed -n "${line}p" "$work/run$run" | awk '{ printf "%.1f\n", ($1 > 0 ? $2 / $1 : 0) }'
    done | median)
    printf '%-12s %10s %11s %7s %14s\n' "${width}x$height" "$med" "$long" "$ratio" "$shown"
done
