#!/usr/bin/env bash
# Drives the real program on a virtual display of its own with xdotool: the instruction lines, the
# window, the keys and the messages, read from its standard output and error while it runs.
# Usage: program_test.sh PROGRAM IMAGE_FOLDER
set -uo pipefail
program=$1
images=$2
source "$(dirname "$0")/../scripts/lib.sh"

title='Maybe we -are- the center of the universe,,,'
instructions=$'a increases xy rotation, s decreases. d increases z rotation, f decreases.\n\nThe up arrow zooms in, the down arrow zooms out. Enjoy!\n\n'

work=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb || exit 1

failures=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# Retries a command for up to 10 seconds until it succeeds.
eventually() {
    local tries=0
    until "$@"; do
        ((tries++ < 100)) || return 1
        sleep 0.1
    done
}

file_is() { [ "$(cat "$1"; printf x)" = "${2}x" ]; }

# Waits until FILE holds exactly TEXT; the program is never stopped first, so what arrives was
# flushed as it was written.
holds_exactly() {
    eventually file_is "$1" "$2" || { printf 'has:\n%s\n' "$(cat -A "$1")"; return 1; }
}

# start FOLDER: runs the program there with its output in FOLDER/out and FOLDER/err.
start() {
    (cd "$1" && exec "$program" >out 2>err) &
    pid=$!
    window=$(timeout 20 xdotool search --sync --name "^${title}\$" | head -n 1)
    [ -n "$window" ]
}

stop() {
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

all=$work/all
mkdir "$all"
cp "$images"/earth32.ppm "$images"/urspace.ppm "$images"/stars512r.ppm "$all"
check "window appears" start "$all"
check "instruction lines, byte for byte, before anything else" holds_exactly "$all/out" "$instructions"
check "window title" test "$(timeout 10 xdotool getwindowname "$window")" = "$title"
check "window size 800 x 800" grep -q 'Geometry: 800x800' <(timeout 10 xdotool getwindowgeometry "$window")

timeout 10 xdotool windowfocus --sync "$window"
timeout 10 xdotool key a s d f Up Down
# Shift is a special key to GLUT, so A arrives as Shift (112) and then A (65).
timeout 10 xdotool key A Escape q Left
expected="${instructions}Pressing 112 doesn't do anything.
Pressing 65 doesn't do anything.
Pressing 27 doesn't do anything.
Pressing 113 doesn't do anything.
Pressing 100 doesn't do anything.
"
check "controls say nothing; other keys say their code" holds_exactly "$all/out" "$expected"
check "no message with all images readable" test ! -s "$all/err"
check "still running" kill -0 "$pid"
stop

no_space=$work/no_space
mkdir "$no_space"
cp "$images"/earth32.ppm "$images"/stars512r.ppm "$no_space"
check "window appears without the space image" start "$no_space"
missing_space_reported() {
    eventually grep -q . "$no_space/err" || return 1
    sleep 0.3
    # Every line is the reader's, for the missing file only.
    ! grep -vxF 'urspace.ppm: No such file or directory' "$no_space/err"
}
check "missing image reported on standard error" missing_space_reported
check "still running without the space image" kill -0 "$pid"
stop

echo "$failures failed"
((failures == 0))
