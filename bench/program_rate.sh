#!/usr/bin/env bash
# The real program's frame rate in each way into the scene, one at a time on one virtual screen of
# 1600 x 900: the 800 x 800 window, the screen saver in an 800 x 800 host window (the same pixels
# as the window, so the difference is the saver's own cost), and the screen saver on the whole
# root window. Prints the median of RUNS runs of SECONDS each, and each one's ratio to the window.
# Usage: program_rate.sh BUILD [RUNS [SECONDS]]   (BUILD: a build folder with the benchmarks)
set -uo pipefail
build=$(realpath "$1")
runs=${2:-5}
seconds=${3:-3}
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"
export GEOCENTRIC_XVFB_SCREEN=1600x900x24
start_xvfb || exit 1
work=$(mktemp -d)
host_pid=
trap '[ -z "$host_pid" ] || kill "$host_pid"; stop_xvfb; rm -rf "$work"' EXIT
program=$build/geocentric
counter=$build/tests/support/libframe_counter.so

frames() { od -An -t u8 "$work/frames" | tr -d ' '; }
# rate ARGUMENT...: frames a second of one run, after its first frames.
rate() {
    head -c 8 /dev/zero >"$work/frames"
    (cd "$build" && LD_PRELOAD=$counter GEOCENTRIC_FRAME_COUNTER=$work/frames LIBGL_ALWAYS_SOFTWARE=1 \
        exec "$program" "$@" >/dev/null 2>&1) &
    local pid=$! tries=0 from
    until (($(frames) >= 10)); do
        ((tries++ < 300)) || { kill "$pid"; echo 0; return; }
        sleep 0.1
    done
    from=$(frames)
    sleep "$seconds"
    echo "$(( ($(frames) - from) / seconds ))"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
measure() {  # ARGUMENT...
    local values
    values=$(for _ in $(seq "$runs"); do rate "$@"; done)
    median <<<"$values"
}

coproc HOST { "$build/tests/support/host-window" 800 800 2>/dev/null; }
read -r host <&"${HOST[0]}"
# shellcheck disable=SC2153 # coproc sets it
host_pid=$HOST_PID
window=$(measure)
hosted=$(measure --window-id "$host")
root=$(measure --root)
printf '%-44s %8s %8s\n' "way into the scene ($runs runs of $seconds s)" "frames/s" "ratio"
printf '%-44s %8d %8s\n' "the window, 800 x 800" "$window" 1.00
for line in "the screen saver in an 800 x 800 host:$hosted" "the screen saver on the root, 1600 x 900:$root"; do
    printf '%-44s %8d %8s\n' "${line%%:*}" "${line##*:}" \
        "$(awk -v a="${line##*:}" -v b="$window" 'BEGIN { printf "%.2f", b ? a / b : 0 }')"
done
