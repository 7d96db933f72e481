#!/usr/bin/env bash
# The real program's frame rate and the cores it keeps busy, in each way into the scene, one at a
# time on one virtual screen of 1920 x 1080: the 800 x 800 window, the screen saver in an 800 x 800
# host window (the same pixels as the window, so the difference is the saver's own cost), and the
# screen saver on the whole root window; then the window and the root with the live Earth, and with
# the frame delays of 20000 and 100000 microseconds. Prints the medians of RUNS runs of SECONDS
# each, and each frame rate's ratio to the window's.
# Usage: program_rate.sh BUILD [RUNS [SECONDS]]   (BUILD: a build folder with the benchmarks)
set -uo pipefail
build=$(realpath "$1")
runs=${2:-5}
seconds=${3:-3}
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"
export GEOCENTRIC_XVFB_SCREEN=1920x1080x24
start_xvfb || exit 1
work=$(mktemp -d)
host_pid=
trap '[ -z "$host_pid" ] || kill "$host_pid"; stop_xvfb; rm -rf "$work"' EXIT
program=$build/geocentric
counter=$build/tests/support/libframe_counter.so

frames() { od -An -t u8 "$work/frames" | tr -d ' '; }
# The processor time the process has had, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# rate ARGUMENT...: frames a second of one run, after its first frames, and the cores it kept busy.
rate() {
    head -c 8 /dev/zero >"$work/frames"
    (cd "$build" && LD_PRELOAD=$counter GEOCENTRIC_FRAME_COUNTER=$work/frames LIBGL_ALWAYS_SOFTWARE=1 \
        exec "$program" "$@" >/dev/null 2>&1) &
    local pid=$! tries=0 from
    until (($(frames) >= 10)); do
        ((tries++ < 300)) || { kill "$pid"; echo 0 0; return; }
        sleep 0.1
    done
    local ticks began=$EPOCHREALTIME
    from=$(frames)
    ticks=$(cpu_ticks "$pid")
    sleep "$seconds"
    awk -v f="$(($(frames) - from))" -v t="$(($(cpu_ticks "$pid") - ticks))" -v hz="$(getconf CLK_TCK)" \
        -v b="$began" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.0f %.2f\n", f / (e - b), t / hz / (e - b) }'
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# measure ARGUMENT...: the median frame rate and the median cores, "FPS CORES".
measure() {
    local values
    values=$(for _ in $(seq "$runs"); do rate "$@"; done)
    echo "$(cut -d ' ' -f 1 <<<"$values" | median) $(cut -d ' ' -f 2 <<<"$values" | median)"
}

coproc HOST { "$build/tests/support/host-window" 800 800 2>/dev/null; }
read -r host <&"${HOST[0]}"
# shellcheck disable=SC2153 # coproc sets it
host_pid=$HOST_PID
rows=(
    "the window, 800 x 800:"
    "the screen saver in an 800 x 800 host:--window-id $host"
    "the screen saver on the root, 1920 x 1080:--root"
    "the window, --sun:--sun"
    "the window, --sun --delay 20000:--sun --delay 20000"
    "the window, --sun --delay 100000:--sun --delay 100000"
    "the root, --sun:--root --sun"
    "the root, --sun --delay 20000:--root --sun --delay 20000"
    "the root, --sun --delay 100000:--root --sun --delay 100000"
)
printf '%-44s %8s %8s %8s\n' "way into the scene ($runs runs of $seconds s)" "frames/s" "ratio" "cores"
window=
for row in "${rows[@]}"; do
    # shellcheck disable=SC2086 # the options are words
    read -r fps cores < <(measure ${row#*:})
    window=${window:-$fps}
    printf '%-44s %8d %8s %8s\n' "${row%%:*}" "$fps" \
        "$(awk -v a="$fps" -v b="$window" 'BEGIN { printf "%.2f", b ? a / b : 0 }')" "$cores"
done
