#!/usr/bin/env bash
# What a huge earth image costs the real program before its first frame: its peak resident memory
# against twice its pixels plus the texture it becomes (4 bytes a texel at the size GLU scales it
# to, and a third more for the mipmap chain), and the time to that frame. Medians of RUNS runs of
# each size, on llvmpipe, on a virtual screen of its own.
# Usage: huge_images.sh BUILD [RUNS]   (BUILD: a build folder with the benchmarks)
set -uo pipefail
build=$(realpath "$1")
runs=${2:-3}
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"
start_xvfb || exit 1
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
program=$build/geocentric
counter=$build/tests/support/libframe_counter.so
cp "$build/$GEOCENTRIC_SPACE_IMAGE" "$build/$GEOCENTRIC_STAR_IMAGE" "$work/"

frames() { od -An -t u8 "$work/frames" | tr -d ' '; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# One run: "PEAK_KIB MILLISECONDS" at the first frame.
first_frame() {
    head -c 8 /dev/zero >"$work/frames"
    local started pid tries=0 peak
    started=$(date +%s%N)
    (cd "$work" && LD_PRELOAD=$counter GEOCENTRIC_FRAME_COUNTER=$work/frames \
        GALLIUM_DRIVER=llvmpipe LIBGL_ALWAYS_SOFTWARE=1 exec "$program" >/dev/null 2>"$work/err") &
    pid=$!
    until (($(frames) >= 1)); do
        ((tries++ < 3000)) || break
        sleep 0.01
    done
    echo "$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status") $((($(date +%s%N) - started) / 1000000))"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
}
# The size GLU scales an image to, llvmpipe holding 16384: each side's nearer power of two, both
# halved while either is past that.
texture_size() {
    local sides=() side power
    for side in "$1" "$2"; do
        power=1
        while ((power * 2 <= side)); do power=$((power * 2)); done
        ((side - power > power * 2 - side)) && power=$((power * 2))
        sides+=("$power")
    done
    while ((sides[0] > 16384 || sides[1] > 16384)); do
        sides=($((sides[0] > 1 ? sides[0] / 2 : 1)) $((sides[1] > 1 ? sides[1] / 2 : 1)))
    done
    echo "${sides[0]} ${sides[1]}"
}

printf '%-14s %11s %10s %10s %8s %14s\n' image 'pixels MiB' 'peak MiB' 'bound MiB' 'ratio' 'first frame ms'
for size in 8192x8192 16384x16384 16385x16385 21600x10800 32768x16384; do
    width=${size%x*}
    height=${size#*x}
    printf 'P6\n%d %d\n255\n' "$width" "$height" >"$work/$GEOCENTRIC_EARTH_IMAGE"
    truncate -s $(($(stat -c %s "$work/$GEOCENTRIC_EARTH_IMAGE") + width * height * 3)) \
        "$work/$GEOCENTRIC_EARTH_IMAGE"
    : >"$work/peaks"
    : >"$work/times"
    for _ in $(seq "$runs"); do
        read -r peak milliseconds < <(first_frame)
        echo "$peak" >>"$work/peaks"
        echo "$milliseconds" >>"$work/times"
    done
    pixels=$((width * height * 3))
    read -r texture_width texture_height < <(texture_size "$width" "$height")
    texture=$((texture_width * texture_height * 4 * 4 / 3))
    bound=$((2 * pixels + texture))
    peak=$(median <"$work/peaks")
    printf '%-14s %11d %10d %10d %8s %14d\n' "$size" $((pixels >> 20)) $((peak >> 10)) \
        $((bound >> 20)) "$(awk -v p="$peak" -v b="$bound" 'BEGIN { printf "%.2f", p * 1024 / b }')" \
        "$(median <"$work/times")"
    grep -v '^MESA' "$work/err" | head -n 1
    rm "$work/$GEOCENTRIC_EARTH_IMAGE"
done
