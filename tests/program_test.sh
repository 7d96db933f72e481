#!/usr/bin/env bash
# Drives the real program on a virtual display of its own with xdotool: the instruction lines, the
# window, the keys and the messages, read from its standard output and error while it runs.
# Usage: program_test.sh PROGRAM BUILD_FOLDER FRAME_COUNTER_LIBRARY CLOSE_WINDOW SHIFT_KEY_CODE
# The build folder holds the default images and the scene's facts (scene_facts.sh).
set -uo pipefail
program=$1
images=$2
frame_counter=$3
close_window=$4
shift_code=$5
source "$(dirname "$0")/../scripts/lib.sh"
source "$images/scene_facts.sh"

title=$GEOCENTRIC_WINDOW_TITLE
size=$GEOCENTRIC_WINDOW_SIZE
earth=$GEOCENTRIC_EARTH_IMAGE
space=$GEOCENTRIC_SPACE_IMAGE
stars=$GEOCENTRIC_STAR_IMAGE
instructions=$'a increases xy rotation, s decreases. d increases z rotation, f decreases.\n\nThe up arrow zooms in, the down arrow zooms out. Enjoy!\n\n'

source "$(dirname "$0")/support/checks.sh"
start_xvfb || exit 1

# start FOLDER: runs the program there with its output in FOLDER/out and FOLDER/err, counting its
# frames (buffer swaps) in FOLDER/frames.
start() {
    head -c 8 /dev/zero >"$1/frames"
    (cd "$1" && LD_PRELOAD=$frame_counter GEOCENTRIC_FRAME_COUNTER=$1/frames \
        GEOCENTRIC_RENDERER_FILE=$1/renderer \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
        exec "$program" >out 2>err) &
    pid=$!
    folder=$1
    window=$(timeout 20 xdotool search --sync --name "^${title}\$" | head -n 1)
    [ -n "$window" ]
}

frames() { od -An -t u8 "$folder/frames" | tr -d ' '; }
frames_beyond() { (($(frames) > $1)); }

# Waits until the program has shown N more frames.
more_frames() {
    local from
    from=$(frames)
    eventually frames_beyond $((from + $1))
}

# Closes the window as a window manager's close button does and waits up to 10 seconds for the
# program to end; succeeds if it exited with status 0.
closes_cleanly() {
    "$close_window" "$window" || return 1
    eventually program_ended || { echo "still running after the close"; return 1; }
    wait "$pid"
    local status=$?
    pid=
    ((status == 0)) || { echo "exit status $status"; return 1; }
}
program_ended() { ! kill -0 "$pid" 2>/dev/null; }

all=$work/all
mkdir "$all"
cp "$images/$earth" "$images/$space" "$images/$stars" "$all"
check "window appears" start "$all"
check "instruction lines, byte for byte, before anything else" holds_exactly "$all/out" "$instructions"
# Mesa falls back to another driver without a word, so a run that asks for one checks it got it.
renderer_is_the_one_asked_for() {
    eventually test -s "$all/renderer" || { echo "no frame drawn"; return 1; }
    [ -z "${GALLIUM_DRIVER:-}" ] || [[ "$(cat "$all/renderer")" == "$GALLIUM_DRIVER"* ]] ||
        { echo "GALLIUM_DRIVER asks for $GALLIUM_DRIVER, GL_RENDERER is $(cat "$all/renderer")"; return 1; }
}
check "GL_RENDERER names the driver asked for" renderer_is_the_one_asked_for
echo "GL_RENDERER: $(cat "$all/renderer" 2>/dev/null)"
check "window title" test "$(timeout 10 xdotool getwindowname "$window")" = "$title"
check "window size $size x $size" grep -q "Geometry: ${size}x${size}" <(timeout 10 xdotool getwindowgeometry "$window")

check "window takes the focus" eventually takes_focus
timeout 10 xdotool key a s d f Up Down
# Shift is a special key to GLUT, so A arrives as Shift (freeglut's code for the left Shift key)
# and then A (65).
timeout 10 xdotool key A Escape q Left
expected="${instructions}Pressing $shift_code doesn't do anything.
Pressing 65 doesn't do anything.
Pressing 27 doesn't do anything.
Pressing 113 doesn't do anything.
Pressing 100 doesn't do anything.
"
check "controls say nothing; other keys say their code" holds_exactly "$all/out" "$expected"
check "frames keep coming" more_frames 10
check "closing the window exits with status 0" closes_cleanly
check "nothing on standard error" test ! -s "$all/err"

no_space=$work/no_space
mkdir "$no_space"
cp "$images/$earth" "$images/$stars" "$no_space"
check "window appears without the space image" start "$no_space"
# Every line is the reader's, for the missing file only, over frames drawn after the first one.
missing_space_reported() {
    eventually grep -q . "$no_space/err" || return 1
    more_frames 5 || return 1
    ! grep -vxF "$space: No such file or directory" "$no_space/err"
}
check "missing image reported on standard error" missing_space_reported
check "still running without the space image" kill -0 "$pid"
stop

# The pixel GEOCENTRIC_PROBE names, as "R G B", from the last frame the program drew.
probed_pixel() { cat "$folder/probe" 2>/dev/null; }
probe_shows() {  # r g b
    local got r g b
    got=$(probed_pixel)
    read -r r g b <<<"$got"
    [ -n "$got" ] && near "$r" "$1" && near "$g" "$2" && near "$b" "$3"
}
eventually_shows() {
    eventually probe_shows "$@" || { echo "($(probed_pixel)), expected ($1 $2 $3)"; return 1; }
}

# A FIFO named like an image is refused at once, four times a frame, and frames keep coming.
fifo=$work/fifo
mkdir "$fifo"
solid_ppm "$fifo/$space" 0 153 0
solid_ppm "$fifo/$stars" 0 0 153
mkfifo "$fifo/$earth"
# The frames are read at the globe's shaded left edge, as the program draws them.
export GEOCENTRIC_PROBE="$(globe_left_edge) $((size / 2))" GEOCENTRIC_PROBE_FILE=$fifo/probe
check "window appears with a FIFO for the earth image" start "$fifo"
check "frames keep coming with the FIFO" more_frames 20
only_fifo_lines() { ! grep -vxF "$earth: Not a raw PPM file" "$fifo/err"; }
# Stopped, the program has written four lines for every frame it showed, and at most four more
# for the frame it is drawing.
four_lines_a_frame() {
    kill -STOP "$pid"
    local shown lines
    shown=$(frames)
    lines=$(wc -l <"$fifo/err")
    kill -CONT "$pid"
    ((lines >= 4 * shown && lines <= 4 * shown + 4)) || { echo "$lines lines, $shown frames"; return 1; }
}
check "only the FIFO's message on standard error" only_fifo_lines
check "four messages a frame" four_lines_a_frame
# The shaded left edge of the globe shows a fifth of its image plus the halo's 10: the star image
# of the frame before while the FIFO stands, its own image once a file takes the FIFO's place.
check "the globe shows the star image" eventually_shows 10 10 41
solid_ppm "$fifo/earth.new" 153 0 0
mv "$fifo/earth.new" "$fifo/$earth"
check "the globe shows the file that replaced the FIFO" eventually_shows 41 10 10
more_frames 5
lines_before_close=$(wc -l <"$fifo/err")
check "no message once the file is there" more_frames 5
check "closing the window with the FIFO gone exits with status 0" closes_cleanly
check "no message after the FIFO was replaced" test "$(wc -l <"$fifo/err")" -eq "$lines_before_close"
check "only whole frames' worth of messages" test $(($(wc -l <"$fifo/err") % 4)) -eq 0

finish_checks
