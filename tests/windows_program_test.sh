#!/usr/bin/env bash
# Drives the real geocentric.exe under Wine on a virtual display of its own, with xdotool: the
# instruction lines (CR LF, as Windows writes text), the window, the keys, a missing file's
# message, standard error a pipe that nobody reads, a replaced file, and frames that match the
# native program's.
# Usage: windows_program_test.sh PROGRAM.exe BUILD_FOLDER NATIVE_PROGRAM
set -uo pipefail
program=$1
build=$2
native=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
source "$here/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$here/support/checks.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"
wine=$here/../scripts/wine.sh

title=$GEOCENTRIC_WINDOW_TITLE
size=$GEOCENTRIC_WINDOW_SIZE
earth=$GEOCENTRIC_EARTH_IMAGE
space=$GEOCENTRIC_SPACE_IMAGE
stars=$GEOCENTRIC_STAR_IMAGE
crlf=$'\r\n'
instructions="a increases xy rotation, s decreases. d increases z rotation, f decreases.${crlf}${crlf}The up arrow zooms in, the down arrow zooms out. Enjoy!${crlf}${crlf}"

start_xvfb || exit 1

# start FOLDER COMMAND...: runs the program there with its output in FOLDER/out and FOLDER/err.
start() {
    local folder=$1
    shift
    (cd "$folder" && exec "$@" >out 2>err) &
    pid=$!
    find_window 30
}

# Under Wine, freeglut takes the X server's DISPLAY variable for a Windows display name and says
# it cannot open it; on Windows there is no such variable. Everything else must be the program's.
programs_own() { grep -v -e "CreateDC failed" -e "bad '-display' parameter" "$1"; }

# The window's pixel at (x, y), counted from the bottom left as GL does, as "R G B".
pixel_at() { window_pixel "$1" "$((size - 1 - $2))"; }
shows() {  # x y r g b
    local got r g b
    got=$(pixel_at "$1" "$2")
    read -r r g b <<<"$got"
    [ -n "$got" ] && near "$r" "$3" && near "$g" "$4" && near "$b" "$5"
}
eventually_shows() {
    eventually shows "$@" || { echo "($(pixel_at "$1" "$2")) at ($1, $2), expected ($3 $4 $5)"; return 1; }
}

# Probe points inside each region of a frame of solid images: the shaded left and bottom edges of
# the globe, the halo's rim, the lit upper right of the globe, and the four corners.
centre=$((size / 2))
edge=$(globe_left_edge)
probes="$edge $centre  $centre $edge  $((edge - 9)) $centre
        $((centre + $(globe_radius) / 3)) $((centre + $(globe_radius) / 3))  10 10  $((size - 10)) 10  10 $((size - 10))
        $((size - 10)) $((size - 10))"
frame_at_probes() {
    local x y
    # shellcheck disable=SC2086 # the probes are words, X and Y by turns
    set -- $probes
    while (($# >= 2)); do
        x=$1 y=$2
        shift 2
        echo "$x $y $(pixel_at "$x" "$y")"
    done
}

# ---- Start, keys ---------------------------------------------------------------------------
all=$work/all
mkdir "$all"
cp "$build/$earth" "$build/$space" "$build/$stars" "$all"
check "geocentric.exe opens its window under Wine" start "$all" "$wine" "$program"
check "instruction lines with CR LF, byte for byte" holds_exactly "$all/out" "$instructions"
check "window title" test "$(timeout 10 xdotool getwindowname "$window")" = "$title"
check "window takes the focus" eventually takes_focus
timeout 10 xdotool key a s d f Up Down Escape q Left
expected="${instructions}Pressing 27 doesn't do anything.${crlf}Pressing 113 doesn't do anything.${crlf}Pressing 100 doesn't do anything.${crlf}"
check "controls say nothing; other keys say their code" holds_exactly "$all/out" "$expected"
check "no message of its own with all images readable" test -z "$(programs_own "$all/err")"
stop

# ---- A missing file ------------------------------------------------------------------------
no_space=$work/no_space
mkdir "$no_space"
cp "$build/$earth" "$build/$stars" "$no_space"
check "window appears without the space image" start "$no_space" "$wine" "$program"
missing_space_reported() {
    eventually grep -q "$space" "$no_space/err" || return 1
    ! programs_own "$no_space/err" | grep -vxF "$space: No such file or directory"$'\r'
}
check "the missing image's message on standard error, and nothing else" missing_space_reported
stop

# ---- Standard error a pipe that nobody reads ----------------------------------------------
# Four lines a frame for the missing space image fill the pipe's buffer, one page, within some
# frames; the frames must go on, and the window still close. A reader that comes later gets whole
# lines.
unread=$work/unread
mkdir "$unread"
cp "$build/$earth" "$build/$stars" "$unread"
mkfifo "$unread/pipe"
# A reader that reads nothing, which also keeps the pipe at the one page it gives it
# (F_SETPIPE_SZ).
perl -e 'open(my $pipe, "+<", $ARGV[0]) or die; fcntl($pipe, 1031, 4096) or die; sleep 1000' \
    "$unread/pipe" &
idle_reader=$!
(cd "$unread" && exec "$wine" "$program" >/dev/null 2>pipe) &
pid=$!
check "with standard error a pipe nobody reads, the window appears" find_window 30
# Full: less room left in it than one line takes (FIONREAD, on a reader of our own that takes
# nothing).
pipe_full() {
    perl -e 'use Fcntl; sysopen(my $pipe, $ARGV[0], O_RDONLY | O_NONBLOCK) or die;
        my $held = pack("L", 0); ioctl($pipe, 0x541B, $held) or die; exit(unpack("L", $held) > 4000 ? 0 : 1)' \
        "$unread/pipe"
}
check "the pipe fills" within 60 pipe_full
sleep 2
frames_move() {
    [ -n "$window" ] || return 1
    timeout 10 import -window "$window" "$work/a.png" 2>/dev/null
    sleep 0.5
    timeout 10 import -window "$window" "$work/b.png" 2>/dev/null
    local differing
    differing=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
    ((${differing%% *} > 0)) || { echo "the frames stood still"; return 1; }
}
check "the frames still move with the pipe full" within 20 frames_move
# Opening the FIFO waits for a writer; a program that is gone never comes.
timeout 20 cat "$unread/pipe" >"$unread/read" &
late_reader=$!
check "a reader that comes late gets lines" within 10 test -s "$unread/read"
close_with_alt_f4() { eventually takes_focus && xdotool key alt+F4 && exits_cleanly; }
check "and the window still closes, with status 0" close_with_alt_f4
kill "$idle_reader" 2>/dev/null
wait "$late_reader" 2>/dev/null
only_whole_lines() {
    local others
    others=$(programs_own "$unread/read" | grep -vxF "$space: No such file or directory"$'\r' |
        grep -vxE "geocentric: [0-9]+ lines? dropped: the reader fell behind"$'\r')
    [ -z "$others" ] || { echo "other lines: $(head -n 3 <<<"$others" | cat -A)"; return 1; }
}
check "and only whole lines of the missing image's message" only_whole_lines
echo "the late reader got $(wc -l <"$unread/read") lines"

# ---- Solid colours: a replaced file, and the native program's frame ------------------------
solid=$work/solid
mkdir "$solid"
solid_ppm "$solid/$earth" 153 0 0
solid_ppm "$solid/$space" 0 153 0
solid_ppm "$solid/$stars" 0 0 153
check "window appears with solid images" start "$solid" "$wine" "$program"
# The shaded left edge of the globe: a fifth of its image plus the halo's 10 in each channel.
check "the globe shows the earth image" eventually_shows "$edge" "$centre" 41 10 10
wine_frame=$(frame_at_probes)
solid_ppm "$solid/earth.new" 0 153 0
mv "$solid/earth.new" "$solid/$earth"
check "a replaced file shows in the frames that follow" \
    eventually_shows "$edge" "$centre" 10 41 10
stop

solid_ppm "$solid/$earth" 153 0 0
check "the native program opens its window" start "$solid" "$native"
eventually shows "$edge" "$centre" 41 10 10
native_frame=$(frame_at_probes)
stop
same_frames() {
    local differing
    differing=$(paste -d' ' <(echo "$wine_frame") <(echo "$native_frame") | awk '
        { d = 0; for (i = 3; i <= 5; i++) { e = $i - $(i + 5); if (e < -3 || e > 3) d = 1 } }
        d || NF != 10 { print "at (" $1 ", " $2 "): Wine (" $3 " " $4 " " $5 "), native (" $8 " " $9 " " $10 ")" }')
    [ -z "$differing" ] || { echo "$differing"; return 1; }
}
check "the frame matches the native program's within 3/255 at every probe" same_frames

finish_checks
