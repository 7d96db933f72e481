#!/usr/bin/env bash
# Drives the real program on a virtual display of its own with xdotool, one part of it per run:
#   keys     the instruction lines, the window, the keys, a missing file's messages
#   fifo     a FIFO named like an image: refused at once, four lines a frame, then replaced
#   streams  standard output or error closed, a pipe whose reader goes away or falls behind, a
#            terminal and a file that must keep every line
#   memory   a texture too large for the address space left, memory coming back after a huge
#            image, and the peak while a 16385 x 16385 image loads
#   identity the window's class, icon and menu entry's name, already there when it asks to be mapped
#   readers  streams that others hold or stop: another user's pipe, a FIFO whose reader comes
#            late, a terminal that hangs up or stops, a file-size limit and a full disk
#   sockets  a TCP connection whose reader falls behind, and one whose reader never reads while
#            the program runs
#   earth    the globe made from a map by geocentric-earth: north up, east right, each place
#            where a globe seen from the eye shows it
#   saver    the program's own options, and the screen saver in a window of another program's
#            and on the root window of a 16:9 screen: filling it, round, and ending cleanly; hosts
#            that cannot hold it, a hidden host, a very wide one, one too large for the GL, and a
#            broken image told once
#   signals  the screen saver ending at once on SIGTERM while it loads a huge image, while another
#            client holds the display server, and while the server is stopped
#   desktop  the screen saver on the root window of a desktop with a window manager: below every
#            window, and leaving keys and clicks to them
#   sun      the live Earth at fixed moments: day where the Sun is up and night where it is down,
#            seen from each side; a time-lapse's passing hours; the options' refusals
# Usage: program_test.sh PART PROGRAM BUILD_FOLDER FRAME_COUNTER_LIBRARY CLOSE_WINDOW SHIFT_KEY_CODE
#        SANITIZED MAP_REQUEST_WM HOST_WINDOW GRAB_SERVER SUBSOLAR_POINT
# The build folder holds the default images and the scene's facts (scene_facts.sh).
set -uo pipefail
part=$1
program=$2
images=$3
frame_counter=$4
close_window=$5
shift_code=$6
sanitized=$7
map_request_wm=$8
host_window=$9
grab_server=${10}
subsolar_point=${11}
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=/dev/null
source "$images/scene_facts.sh"

title=$GEOCENTRIC_WINDOW_TITLE
size=$GEOCENTRIC_WINDOW_SIZE
earth=$GEOCENTRIC_EARTH_IMAGE
space=$GEOCENTRIC_SPACE_IMAGE
stars=$GEOCENTRIC_STAR_IMAGE
instructions=$'a increases xy rotation, s decreases. d increases z rotation, f decreases.\n\nThe up arrow zooms in, the down arrow zooms out. Enjoy!\n\n'

# shellcheck source=support/checks.sh
source "$(dirname "$0")/support/checks.sh"
# A wide screen, on which a stretched projection would show at once; for the saver's hosts, a
# second screen too.
xvfb_arguments=()
case $part in
saver) export GEOCENTRIC_XVFB_SCREEN=1600x900x24; xvfb_arguments=(-screen 1 640x480x24) ;;
signals | desktop) export GEOCENTRIC_XVFB_SCREEN=1600x900x24 ;;
esac
start_xvfb "${xvfb_arguments[@]}" || exit 1

# start FOLDER [REDIRECTIONS [LAUNCHER]]: runs the program there, counting its frames (buffer
# swaps) in FOLDER/frames, with the redirections given (relative to FOLDER; by default >out 2>err),
# through the launcher command given, if any (such as prlimit), which must exec it.
start() {
    head -c 8 /dev/zero >"$1/frames"
    # shellcheck disable=SC2030 # the program's own, in its subshell
    (cd "$1" && export LD_PRELOAD=$frame_counter GEOCENTRIC_FRAME_COUNTER=$1/frames \
        GEOCENTRIC_RENDERER_FILE=$1/renderer \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:allocator_may_return_null=1 &&
        eval "exec ${3:-} \"\$program\" ${2:->out 2>err}") &
    pid=$!
    folder=$1
    find_window
}

# folder_with NAME FILE...: a new folder of the scratch folder holding the build's images named.
folder_with() {
    local made=$work/$1
    shift
    mkdir "$made"
    for file in "$@"; do cp "$images/$file" "$made"; done
    echo "$made"
}

frames() { od -An -t u8 "$folder/frames" | tr -d ' '; }

# How long the frame count may stand still before a wait gives up, taking the program to have
# stopped drawing: generous for softpipe on two busy cores, and waited out only when a check fails.
FRAME_STALL_SECONDS=30

# Waits until the program has shown N more frames, at whatever rate this machine draws them;
# fails once no frame has come for FRAME_STALL_SECONDS.
more_frames() {
    local target now last stalled_since=$SECONDS
    last=$(frames)
    target=$((last + $1))
    while now=$(frames); ((now < target)); do
        ((now == last)) || { last=$now; stalled_since=$SECONDS; }
        ((SECONDS - stalled_since < FRAME_STALL_SECONDS)) ||
            { echo "no frame for $FRAME_STALL_SECONDS s, $((target - now)) of $1 still to come"; return 1; }
        sleep 0.05
    done
}

# while_drawing COMMAND...: retries the command until it succeeds, for what the frames bring about
# (a pixel, a message, a new size). It gives up after 10 s and 50 frames, whichever comes later,
# so a slow driver gets as many frames as a fast one, or once no frame has come for
# FRAME_STALL_SECONDS.
while_drawing() {
    local began=$SECONDS first now last stalled_since=$SECONDS
    first=$(frames)
    last=$first
    until "$@"; do
        now=$(frames)
        ((now == last)) || { last=$now; stalled_since=$SECONDS; }
        ((SECONDS - stalled_since < FRAME_STALL_SECONDS)) || return 1
        ((SECONDS - began < 10 || now - first < 50)) || return 1
        sleep 0.1
    done
}

# The pixel GEOCENTRIC_PROBE names, as "R G B", from the last frame the program drew.
probed_pixel() { cat "$folder/probe" 2>/dev/null; }
probe_shows() {  # r g b
    local got r g b
    got=$(probed_pixel)
    read -r r g b <<<"$got"
    [ -n "$got" ] && near "$r" "$1" && near "$g" "$2" && near "$b" "$3"
}
eventually_shows() {
    while_drawing probe_shows "$@" || { echo "($(probed_pixel)), expected ($1 $2 $3)"; return 1; }
}

# Probes the globe's shaded left edge, as the program draws it, in FOLDER/probe: a fifth of the
# earth's solid colour plus the halo's 10 in each channel.
probe_the_globe() {
    GEOCENTRIC_PROBE="$(globe_left_edge) $((size / 2))"
    export GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE=$1/probe
}

# Stopped, the program has written four lines to FILE for every frame it showed, and at most
# four more for the frame it is drawing. A COMMAND given runs while it is stopped, to make FILE
# from what the program wrote.
four_lines_a_frame() {  # FILE [COMMAND...]
    kill -STOP "$pid"
    local shown lines
    shown=$(frames)
    "${@:2}"
    lines=$(wc -l <"$1")
    kill -CONT "$pid"
    ((lines >= 4 * shown && lines <= 4 * shown + 4)) || { echo "$lines lines, $shown frames"; return 1; }
}

# Mesa falls back to another driver without a word, so a run that asks for one checks it got it.
renderer_is_the_one_asked_for() {
    while_drawing test -s "$folder/renderer" || { echo "no frame drawn"; return 1; }
    [ -z "${GALLIUM_DRIVER:-}" ] || [[ "$(cat "$folder/renderer")" == "$GALLIUM_DRIVER"* ]] ||
        { echo "GALLIUM_DRIVER asks for $GALLIUM_DRIVER, GL_RENDERER is $(cat "$folder/renderer")"; return 1; }
}

# Every line is the reader's, for the missing file only, over frames drawn after the first one.
missing_space_reported() {
    while_drawing grep -q . "$folder/err" || return 1
    more_frames 5 || return 1
    ! grep -vxF "$space: No such file or directory" "$folder/err"
}

part_keys() {
    local all no_space expected
    all=$(folder_with all "$earth" "$space" "$stars")
    check "window appears" start "$all"
    check "instruction lines, byte for byte, before anything else" holds_exactly "$all/out" "$instructions"
    check "GL_RENDERER names the driver asked for" renderer_is_the_one_asked_for
    echo "GL_RENDERER: $(cat "$all/renderer" 2>/dev/null)"
    check "window title" test "$(timeout 10 xdotool getwindowname "$window")" = "$title"
    check "window size $size x $size" grep -q "Geometry: ${size}x${size}" <(timeout 10 xdotool getwindowgeometry "$window")

    check "window takes the focus" eventually takes_focus
    timeout 10 xdotool key a s d f Up Down
    # Shift is a special key to GLUT, so A arrives as Shift (freeglut's code for the left Shift
    # key) and then A (65).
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

    no_space=$(folder_with no_space "$earth" "$stars")
    check "window appears without the space image" start "$no_space"
    check "missing image reported on standard error" missing_space_reported
    check "still running without the space image" kill -0 "$pid"
    stop
}

# A FIFO named like an image is refused at once, four times a frame, and frames keep coming.
part_fifo() {
    local fifo lines_before_close
    fifo=$work/fifo
    mkdir "$fifo"
    solid_ppm "$fifo/$space" 0 153 0
    solid_ppm "$fifo/$stars" 0 0 153
    mkfifo "$fifo/$earth"
    probe_the_globe "$fifo"
    check "window appears with a FIFO for the earth image" start "$fifo"
    check "frames keep coming with the FIFO" more_frames 20
    check "only the FIFO's message on standard error" \
        bash -c "! grep -vxF '$earth: Not a raw PPM file' '$fifo/err'"
    check "four messages a frame" four_lines_a_frame "$fifo/err"
    # The globe shows the star image of the frame before while the FIFO stands, its own image once
    # a file takes the FIFO's place.
    check "the globe shows the star image" eventually_shows 10 10 41
    solid_ppm "$fifo/earth.new" 153 0 0
    mv "$fifo/earth.new" "$fifo/$earth"
    check "the globe shows the file that replaced the FIFO" eventually_shows 41 10 10
    more_frames 5
    lines_before_close=$(wc -l <"$fifo/err")
    check "no message once the file is there" more_frames 5
    check "closing the window with the FIFO gone exits with status 0" closes_cleanly
    check "no message after the FIFO was replaced" test "$(wc -l <"$fifo/err")" -eq "$lines_before_close"
}

# Keys and a missing file with one stream closed: the lines that still have a stream arrive, and
# the frames go on.
part_streams() {
    local closed_out closed_err reader_gone
    closed_out=$(folder_with closed_out "$earth" "$space" "$stars")
    check "window appears with standard output closed" start "$closed_out" '>&- 2>err'
    check "it takes the focus" eventually takes_focus
    timeout 10 xdotool key q Escape a
    rm "$closed_out/$earth"
    check "frames keep coming after keys and a missing file, standard output closed" more_frames 20
    check "the missing file's message still reaches standard error" \
        while_drawing grep -qxF "$earth: No such file or directory" "$closed_out/err"
    check "it closes with status 0, standard output closed" closes_cleanly

    closed_err=$(folder_with closed_err "$earth" "$space" "$stars")
    check "window appears with standard error closed" start "$closed_err" '>out 2>&-'
    check "it takes the focus" eventually takes_focus
    timeout 10 xdotool key q
    rm "$closed_err/$earth"
    check "frames keep coming after a missing file, standard error closed" more_frames 20
    check "the key's line still reaches standard output" \
        holds_exactly "$closed_err/out" "${instructions}Pressing 113 doesn't do anything."$'\n'
    check "it closes with status 0, standard error closed" closes_cleanly

    # `geocentric | head -n 1`: the reader takes one line and goes.
    reader_gone=$(folder_with reader_gone "$earth" "$space" "$stars")
    mkfifo "$reader_gone/pipe"
    head -n 1 <"$reader_gone/pipe" >"$reader_gone/out" &
    local head_pid=$!
    check "window appears with its output piped to head -n 1" start "$reader_gone" '>pipe 2>err'
    check "it takes the focus" eventually takes_focus
    wait "$head_pid"
    timeout 10 xdotool key a q Escape
    sleep 2
    check "still running 2 s after its reader went" kill -0 "$pid"
    check "frames keep coming" more_frames 10
    check "the reader got the first line" file_is "$reader_gone/out" "${instructions%%$'\n'*}"$'\n'
    check "it closes with status 0 when its reader has gone" closes_cleanly
    check "nothing on standard error" test ! -s "$reader_gone/err"

    unread_pipe
    to_a_terminal
}

# drop_count FILE: the lines dropped, as the notices in FILE count them.
drop_count() {
    sed -n 's/^geocentric: \([0-9]*\) lines\{0,1\} dropped: the reader fell behind$/\1/p' "$1" |
        awk '{ n += $1 } END { print n + 0 }'
}

# Standard error into a pipe that nobody reads for 20 s while a file is missing.
unread_pipe() {
    local unread held reader shown
    unread=$(folder_with unread "$space" "$stars")
    mkfifo "$unread/pipe"
    exec {held}<>"$unread/pipe"  # holds the pipe open, and reads nothing yet
    # One page (F_SETPIPE_SZ), so that it fills within seconds even on the slowest driver.
    perl -e 'open(my $pipe, "+<", $ARGV[0]) or die; fcntl($pipe, 1031, 4096) or die' "$unread/pipe"
    check "window appears with standard error into an unread pipe" start "$unread" '>out 2>pipe'
    local spell
    for spell in 1 2 3 4; do
        check "frames keep coming while nobody reads, $((spell * 5)) s" more_frames 20
        sleep 5
    done
    cat <&"$held" >"$unread/err" &
    reader=$!
    check "frames keep coming once reading starts" more_frames 20
    kill -STOP "$pid"
    shown=$(frames)
    sleep 1
    kill "$reader"
    wait "$reader" 2>/dev/null
    kill -CONT "$pid"
    exec {held}<&-
    local delivered dropped notice_pattern
    notice_pattern='^geocentric: [0-9]+ lines? dropped: the reader fell behind$'
    check "every line is the reader's or a drop notice" \
        bash -c "! grep -vxF '$earth: No such file or directory' '$unread/err' | grep -vE '$notice_pattern'"
    delivered=$(grep -cxF "$earth: No such file or directory" "$unread/err")
    dropped=$(drop_count "$unread/err")
    echo "$shown frames: $delivered lines delivered, $dropped dropped"
    check "some lines were dropped" test "$dropped" -gt 0
    check "delivered and dropped lines make four a frame" \
        test $((delivered + dropped)) -ge $((4 * shown)) -a $((delivered + dropped)) -le $((4 * shown + 4))
    check "it closes with status 0 after the unread pipe" closes_cleanly
}

# script_with FOLDER: the program on a terminal that script(1) reads into FOLDER/typescript;
# sets pid and script_pid.
script_with() {
    local command
    head -c 8 /dev/zero >"$1/frames"
    # shellcheck disable=SC2031 # the test's own ASAN_OPTIONS, which no start changes
    printf -v command 'cd %q && echo $$ >pid && exec env LD_PRELOAD=%q GEOCENTRIC_FRAME_COUNTER=%q ASAN_OPTIONS=%q %q' \
        "$1" "$frame_counter" "$1/frames" "${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$program"
    folder=$1
    script -qfec "$command" "$1/typescript" >/dev/null </dev/null &
    script_pid=$!
    find_window && pid=$(cat "$1/pid")
}

# Ends the program and then script(1), which outlives its command, waiting on the terminal.
stop_script() {
    stop
    kill -9 "$script_pid" 2>/dev/null
    wait "$script_pid" 2>/dev/null
}

# terminal_kept_every_line FOLDER IMAGE: what script(1) read comes to hold four lines a frame about
# the missing IMAGE for every frame shown so far, and no drop notice. The program keeps what the
# terminal has no room for and writes it in later frames, and script(1) copies the terminal to its
# file when it gets to run: so this waits for the lines, reading the frame count after the file
# each time, so that a line of a later frame is no line too many.
terminal_kept_every_line() {
    local shown
    shown=$(frames)
    check "four lines a frame on the terminal, none lost" lines_reach_the_terminal "$1" "$2" "$shown"
    check "no drop notice on the terminal" test "$(grep -c ' dropped: ' "$1/read")" -eq 0
}
lines_reach_the_terminal() {  # FOLDER IMAGE FRAMES
    while_drawing terminal_holds_the_lines_of "$@" ||
        { echo "$(wc -l <"$1/err") lines, $3 frames"; return 1; }
}
# terminal_holds_the_lines_of FOLDER IMAGE FRAMES: what script(1) has written out so far, in
# FOLDER/read without the terminal's "\r", holds the lines about IMAGE (in FOLDER/err) of FRAMES
# frames, and none beyond the frames drawn since.
terminal_holds_the_lines_of() {
    local lines now
    tr -d '\r' <"$1/typescript" >"$1/read"
    sed -n "/^$2/p" "$1/read" >"$1/err"
    now=$(frames)
    lines=$(wc -l <"$1/err")
    ((lines >= 4 * $3 && lines <= 4 * now + 4))
}

# A terminal waits for nothing long and must lose nothing: through a pty that script(1) reads.
to_a_terminal() {
    local tty
    tty=$(folder_with tty "$space" "$stars")
    check "window appears with its output on a terminal" script_with "$tty"
    check "frames keep coming on a terminal" more_frames 20
    terminal_kept_every_line "$tty" "$earth"
    stop_script
}

# A texture that does not fit in what is left of the address space: the message, the fallback,
# and the next image that fits.
part_memory() {
    local tight virtual huge before after
    tight=$work/tight
    mkdir "$tight"
    solid_ppm "$tight/$earth" 153 0 0
    solid_ppm "$tight/$space" 0 153 0
    solid_ppm "$tight/$stars" 0 0 153
    probe_the_globe "$tight"
    perl -e 'print "P6\n4096 4096\n255\n", "\x99\x00\x00" x (4096 * 4096)' >"$tight/earth.new"
    check "window appears with solid images" start "$tight"
    check "the globe shows the earth image" eventually_shows 41 10 10
    # Room for the file's pixels, not for the driver's texture and GLU's mipmaps.
    virtual=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
    prlimit --pid "$pid" --as=$(((virtual + 96 * 1024) * 1024)):
    mv "$tight/earth.new" "$tight/$earth"
    check "a texture that cannot be built is reported in the reader's form" \
        while_drawing grep -qxF "$earth: Cannot allocate memory" "$tight/err"
    check "the globe shows the image loaded last instead: the star image" eventually_shows 10 10 41
    check "frames keep coming" more_frames 10
    solid_ppm "$tight/earth.new" 0 153 0
    mv "$tight/earth.new" "$tight/$earth"
    check "a small image that replaces it shows" eventually_shows 10 41 10
    # Mesa's drivers may say for themselves what they could not allocate ("MESA: ...").
    check "only that message of the program's on standard error" \
        bash -c "! grep -v '^MESA: ' '$tight/err' | grep -vxF '$earth: Cannot allocate memory'"
    prlimit --pid "$pid" --as=unlimited:
    check "it closes with status 0" closes_cleanly

    huge=$(folder_with huge "$earth" "$space" "$stars")
    probe_the_globe "$huge"
    cp "$huge/$earth" "$huge/earth.default"
    perl -e 'print "P6\n8192 8192\n255\n", "\x99\x00\x00" x (8192 * 8192)' >"$huge/earth.new"
    check "window appears with the default images" start "$huge"
    more_frames 10
    before=$(resident_kib)
    mv "$huge/earth.new" "$huge/$earth"
    check "an 8192 x 8192 image shows" eventually_shows 41 10 10
    mv "$huge/earth.default" "$huge/$earth"
    check "the default image shows again" while_drawing not_red
    # The replaced texture is kept a while for the next image of its size; one that dwarfs what
    # is shown, a few seconds only. The wait is the one a user is promised.
    back_within_50_mib() {
        more_frames 1 && after=$(resident_kib) && ((after - before <= 50 * 1024))
    }
    # The sanitizers keep freed memory in quarantine, and zink's Vulkan driver keeps pools of its
    # own, so only the plain build on the Gallium drivers is held to this.
    if [ "$sanitized" = 0 ] && [ "${GALLIUM_DRIVER:-llvmpipe}" != zink ]; then
        check "resident memory comes back to within 50 MiB within 60 s" within 60 back_within_50_mib
    fi
    after=$(resident_kib)
    echo "resident memory: $before KiB before the 8192 x 8192 image, $after KiB after it"
    check "it closes with status 0" closes_cleanly

    # 16385 x 16385, 805 MB of pixels, scaled to the 16384 x 16384 texture the driver holds (4
    # bytes a texel and a third more for the chain): the peak before the first frame stays within
    # twice the pixels and that texture.
    local bounded peak bound
    bounded=$(folder_with bounded "$space" "$stars")
    printf 'P6\n16385 16385\n255\n' >"$bounded/$earth"
    truncate -s $(($(stat -c %s "$bounded/$earth") + 16385 * 16385 * 3)) "$bounded/$earth"
    check "window appears with a 16385 x 16385 earth" start "$bounded"
    check "its first frame comes" within 120 more_frames 1
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    bound=$(((2 * 16385 * 16385 * 3 + 16384 * 16384 * 4 * 4 / 3) / 1024))
    echo "peak resident memory: $((peak / 1024)) MiB, bound $((bound / 1024)) MiB"
    # The sanitizers' shadow memory and zink's staging of each upload (2858 MiB here, close to
    # the bound) are not the program's.
    if [ "$sanitized" = 0 ] && [ "${GALLIUM_DRIVER:-llvmpipe}" != zink ]; then
        check "the peak is within twice the pixels and the texture" test "$peak" -le "$bound"
    fi
    check "it closes with status 0" closes_cleanly
}
# A window manager of one rule reads the window's class, icon and menu entry's name when the window
# asks to be mapped, as docks and window rules do when a window appears: they must be there already.
part_identity() {
    local shown requests last wm_pid
    shown=$(folder_with identity "$earth" "$space" "$stars")
    "$map_request_wm" >"$work/map-requests" &
    wm_pid=$!
    check "the window manager holds the screen" eventually grep -qx ready "$work/map-requests"
    check "window appears under it" start "$shown"
    check "frames keep coming" more_frames 5
    requests=$(grep -c '^map-request ' "$work/map-requests")
    last=$(grep "^map-request $window " "$work/map-requests" | tail -n 1)
    echo "${requests} map requests; the window's last: ${last:-none}"
    check "at its map request the window has the menu entry's class" \
        grep -qF " class=\"geocentric\",\"$GEOCENTRIC_APP_ID\" " <<<"$last"
    check "and its icon in four sizes, 256 x 256 among them" \
        grep -qE ' icon=([0-9]+x[0-9]+,){3}256x256 ' <<<"$last"
    check "and the menu entry's name for the shells that go by it" \
        grep -qE " entry=$GEOCENTRIC_APP_ID app-id=$GEOCENTRIC_APP_ID\$" <<<"$last"
    check "it closes with status 0" closes_cleanly
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null
}

# ---- The program's options and the screen saver ------------------------------------------------
# options_exit STATUS OUT_PATTERN ERR_PATTERN ARGUMENT...: the program run with the arguments,
# with a frame counter, ends with that status, its standard output and error matching the
# extended patterns (whole), and it drew no frame and showed no window.
options_exit() {
    local status=$1 out=$2 err=$3 ran
    shift 3
    ran=$work/options
    mkdir -p "$ran"
    head -c 8 /dev/zero >"$ran/frames"
    # shellcheck disable=SC2031 # as in script_with
    LD_PRELOAD=$frame_counter GEOCENTRIC_FRAME_COUNTER=$ran/frames \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
        timeout 20 "$program" "$@" >"$ran/out" 2>"$ran/err"
    local got=$?
    ((got == status)) || { echo "$* exited with $got"; cat "$ran/err"; return 1; }
    whole_text_matches "$ran/out" "$out" || { echo "standard output:"; cat "$ran/out"; return 1; }
    whole_text_matches "$ran/err" "$err" || { echo "standard error:"; cat "$ran/err"; return 1; }
    folder=$ran
    [ "$(frames)" -eq 0 ] || { echo "$(frames) frames drawn"; return 1; }
    ! xdotool search --name "^$title\$" >/dev/null 2>&1 || { echo "a window appeared"; return 1; }
}

# whole_text_matches FILE PATTERN: the file's whole text, newlines and all, matches the extended
# pattern.
whole_text_matches() { [[ "$(cat "$1"; printf x)" =~ ^${2}x$ ]]; }

program_options() {
    local usage version
    usage="Usage: geocentric \[OPTION\]\.\.\. \[X OPTION\]\.\.\."$'\n'".*--root.*--window-id.*--images.*--help.*--version.*go to GLUT\."$'\n'
    version="geocentric $GEOCENTRIC_VERSION"$'\n'
    check "--help prints the usage, exits 0 and opens no window" options_exit 0 "$usage" "" --help
    check "--help comes before any other option" options_exit 0 "$usage" "" --root --help -sync
    check "--version prints the project's version" options_exit 0 "$version" "" --version
    local try="Try 'geocentric --help'\."$'\n'
    check "a window id that is not one is refused with status 2" \
        options_exit 2 "" "geocentric: not a window id: 0x12z"$'\n'"$try" --window-id 0x12z
    check "an option without its value is refused with status 2" \
        options_exit 2 "" "geocentric: --images needs a value"$'\n'"$try" --images
    XSCREENSAVER_WINDOW=nowhere check "a bad XSCREENSAVER_WINDOW is refused with status 2" \
        options_exit 2 "" "geocentric: XSCREENSAVER_WINDOW is not a window id: nowhere"$'\n'"$try" --root
    check "a window id that names no window ends it with status 1, saying so" \
        options_exit 1 "" "geocentric: there is no window 0x7ffffe to draw in"$'\n' --window-id 0x7ffffe
    check "a window id beyond X's 29 bits is refused, not cut down to another window's" \
        options_exit 2 "" "geocentric: not a window id: 0x100200001"$'\n'"$try" --window-id 0x100200001
    check "an empty --images is refused" options_exit 2 "" \
        "geocentric: --images needs a folder, not an empty name"$'\n'"$try" --images ""
    check "an unknown option with two dashes is refused" \
        options_exit 2 "" "geocentric: unknown option --frobnicate"$'\n'"$try" --frobnicate
    check "--window-id=ID is read as --window-id ID" \
        options_exit 1 "" "geocentric: there is no window 0x7ffffe to draw in"$'\n' --window-id=0x7ffffe
}

# open_host WIDTH HEIGHT [input-only]: a host window, as xscreensaver makes one, in $host; told
# "unmap" or "map" through host_command, and gone with close_host.
open_host() {
    coproc HOST { "$host_window" "$@"; }
    read -r -t 10 host <&"${HOST[0]}"
    [ -n "$host" ]
}
host_command() {
    local reply
    echo "$1" >&"${HOST[1]}"
    read -r -t 10 reply <&"${HOST[0]}" && [ "$reply" = "$1ped" ]
}
close_host() { eval "exec ${HOST[1]}>&-"; wait "$HOST_PID" 2>/dev/null; }

# Hosts X will not take the scene's window into end it with status 1, saying why, as a host
# that does not exist does.
hosts_that_cannot_hold_it() {
    local host
    open_host 400 300 input-only
    check "an input-only host ends it with status 1, saying so" options_exit 1 "" \
        "geocentric: window $host cannot hold the scene: it takes input only"$'\n' --window-id "$host"
    close_host
    DISPLAY=$DISPLAY.1 open_host 400 300
    check "a host on another screen ends it with status 1, saying so" options_exit 1 "" \
        "geocentric: window $host cannot hold the scene: it is on another screen of the display"$'\n' \
        --window-id "$host"
    close_host
}

# A screen's worth of solid colours: a green globe on a blue backdrop with a black star box.
solid_saver_images() {
    local made
    made=$(folder_with "$1")
    solid_scene_images "$made"
    echo "$made"
}

# The scene's window is the host's child, at its origin, at the host's size.
fills() {  # HOST WIDTH HEIGHT
    local geometry
    geometry=$(scene_geometry -id "$1" -children)
    [ "$geometry" = "$2x$3+0+0" ] || { echo "the scene's window in $1: ${geometry:-none}"; return 1; }
}

# globe_edge_probes WIDTH HEIGHT: eight probe points about the middle of a scene of that size,
# left, right, below, above: four just inside the globe's edge, then four just outside its halo's,
# each by the margin the window's probes keep (3% of the globe's radius). A stretched projection
# would put the left and right ones on the globe.
globe_edge_probes() {
    awk -v width="$1" -v height="$2" -v globe="$GEOCENTRIC_GLOBE_RADIUS_PER_HEIGHT" \
        -v halo="$GEOCENTRIC_HALO_RADIUS_PER_HEIGHT" 'BEGIN {
        x = int(width / 2); y = int(height / 2); margin = 0.03 * globe * height
        inside = int(globe * height - margin + 0.5); outside = int(halo * height + margin + 0.5)
        printf "%d %d %d %d %d %d %d %d ", x - inside, y, x + inside, y, x, y - inside, x, y + inside
        printf "%d %d %d %d %d %d %d %d\n", x - outside, y, x + outside, y, x, y - outside, x, y + outside }'
}
# round_globe FIRST: soon the probes from line FIRST on, as globe_edge_probes placed them, show
# the green globe inside its edge all round and none of it outside. Read from the frames as drawn,
# so that it holds on drivers whose frames do not reach a virtual screen.
edge_probes() { sed -n "$1,$(($1 + 7))p" "$folder/probe"; }
globe_edges_where_round() {
    local lines inside outside
    lines=$(edge_probes "$1")
    inside=$(head -n 4 <<<"$lines" | awk '$2 > 40 && $2 > $1 && $2 > $3' | wc -l)
    outside=$(tail -n 4 <<<"$lines" | awk '$2 < 30' | wc -l)
    ((inside == 4 && outside == 4))
}
round_globe() {
    while_drawing globe_edges_where_round "$1" ||
        { echo "left, right, below, above, inside then outside: $(edge_probes "$1" | tr '\n' ';')"; return 1; }
}

# Ends within 2 s of the signal with status 0; prints how long it took.
signal_ends_cleanly() {  # SIGNAL
    local status
    kill "-$1" "$pid"
    ms_until_gone "SIG$1" program_ended || return 1
    wait "$pid"
    status=$?
    pid=
    eventually window_gone
    window=
    ((status == 0)) || { echo "exit status $status"; return 1; }
}

# No top-level window of its own was ever asked for: the window manager saw no map request.
no_map_request() { ! grep -q '^map-request ' "$work/map-requests"; }

saver_in_a_host() {
    local shown host wm_pid
    "$map_request_wm" >"$work/map-requests" &
    wm_pid=$!
    check "the window manager holds the screen" eventually grep -qx ready "$work/map-requests"
    check "a host window stands in for xscreensaver's" open_host 1600 900
    shown=$(solid_saver_images hosted)
    GEOCENTRIC_PROBE="$(globe_edge_probes 1600 900) $(globe_edge_probes 1200 900)"
    export GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE=$shown/probe
    check "the saver's window appears in it" start "$shown" "--window-id $host --images '$shown' >out 2>err"
    check "frames keep coming" more_frames 10
    check "it fills the host" fills "$host" 1600 900
    check "the globe is round on a 16:9 screen" round_globe 1
    xdotool windowsize "$host" 1200 900
    check "it follows the host to 1200 x 900" while_drawing fills "$host" 1200 900
    check "and the globe is round there" round_globe 9
    unset GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE
    check "it never asked for a window of its own" no_map_request
    check "it printed no instructions and no message" test ! -s "$shown/out" -a ! -s "$shown/err"
    close_host
    check "the host's going ends it within 2 s" within 2 program_ended
    check "with status 0" exits_cleanly
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null
}

saver_on_the_root() {
    local shown
    # As it is started by hand: xscreensaver's variable left empty, as a shell's
    # `XSCREENSAVER_WINDOW=` leaves it, and from a terminal, whose hanging up ends it.
    for signal in TERM INT HUP; do
        shown=$(solid_saver_images "root-$signal")
        check "the saver appears on the root window, XSCREENSAVER_WINDOW empty" \
            start "$shown" "--root --images '$shown' >out 2>err" 'env XSCREENSAVER_WINDOW='
        check "frames keep coming" more_frames 10
        check "it fills the screen" fills "$(xwininfo -root | awk '/Window id:/ { print $4 }')" 1600 900
        check "SIG$signal ends it with status 0 within 2 s" signal_ends_cleanly "$signal"
    done
}

# --images in the window: the globe wears the folder's images wherever the program starts, and a
# folder that cannot be entered ends it with status 1, saying why.
window_with_images() {
    local elsewhere shown status
    elsewhere=$(folder_with elsewhere)
    shown=$(solid_saver_images shown)
    probe_the_globe "$elsewhere"
    check "a window started elsewhere with --images appears" start "$elsewhere" "--images '$shown' >out 2>err"
    check "its globe wears the folder's green" eventually_shows 10 61 10
    check "it closes with status 0" closes_cleanly
    # As xscreensaver passes it, with no shell to expand it: ~/ is the home folder.
    local home=$HOME
    export HOME=$work
    check "a window started with --images ~/FOLDER appears" start "$elsewhere" "--images '~/shown' >out 2>err"
    export HOME=$home
    check "its globe wears that folder's green" eventually_shows 10 61 10
    check "it closes with status 0" closes_cleanly
    unset GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE
    (cd "$elsewhere" && timeout 20 "$program" --images "$work/none" >out 2>err)
    status=$?
    check "a folder that cannot be entered ends it with status 1" test "$status" -eq 1
    check "saying why" says "$elsewhere/err" \
        "geocentric: cannot show the images in $work/none: No such file or directory"
}
# says FILE LINE: FILE holds LINE; otherwise shows what it holds.
says() { grep -qxF "$2" "$1" || { echo "it said:"; cat "$1"; return 1; }; }

# The frame count has stood still for a second.
frames_stand_still() {
    local before
    before=$(frames)
    sleep 1
    [ "$(frames)" = "$before" ]
}

# A host that is unmapped draws nothing: no frame until it is mapped again.
saver_in_a_hidden_host() {
    local shown before drawn
    open_host 800 600
    shown=$(solid_saver_images hidden)
    check "the saver appears in a host" start "$shown" "--window-id $host --images '$shown' >out 2>err"
    check "frames keep coming" more_frames 10
    host_command unmap
    check "once the host is unmapped, frames stop within 10 s" eventually frames_stand_still
    before=$(frames)
    sleep 3
    drawn=$(($(frames) - before))
    echo "frames in 3 s with the host unmapped: $drawn"
    check "no frame in 3 s while it stays unmapped" test "$drawn" -eq 0
    host_command map
    check "frames come again once it is mapped again" more_frames 10
    close_host
    check "the host's going ends it with status 0" exits_cleanly
}

# At 32:9 the backdrop reaches both sides: the blue at the left and right ends of the middle row,
# read from the frames as drawn.
blue_at_both_sides() {
    local lines
    lines=$(head -n 2 "$folder/probe" 2>/dev/null)
    [ "$(awk '$3 > 200 && $1 < 30 && $2 < 30' <<<"$lines" | wc -l)" -eq 2 ]
}
backdrop_at_both_sides() {
    while_drawing blue_at_both_sides || { echo "left, right: $(tr '\n' ';' <"$folder/probe")"; return 1; }
}
saver_on_a_very_wide_screen() {
    local shown
    open_host 1600 450
    shown=$(solid_saver_images wide)
    export GEOCENTRIC_PROBE="1 225 1598 225" GEOCENTRIC_PROBE_FILE=$shown/probe
    check "the saver appears in a 32:9 host" start "$shown" "--window-id $host --images '$shown' >out 2>err"
    check "the backdrop reaches both of its sides" backdrop_at_both_sides
    unset GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE
    close_host
    check "the host's going ends it with status 0" exits_cleanly
}

# lines_of FILE LINE: how many times FILE holds LINE.
lines_of() { grep -cxF "$2" "$1"; }

# A host far larger than any screen. Debian 12's llvmpipe and zink cannot hold the multisampled
# buffers of an 11586 x 11586 window (over 2 GiB of samples), and draw nothing in it, fast, with
# no GL error: the saver says so, once. A GL that holds them (softpipe, which does not
# multisample, or Debian 13's llvmpipe) draws it at seconds a frame, without a word.
saver_in_a_host_too_large() {
    local shown from rate told="geocentric: the window is 11586 x 11586, larger than this OpenGL draws: it shows nothing"
    open_host 11586 11586
    shown=$(solid_saver_images large)
    check "the saver appears in an 11586 x 11586 host" \
        start "$shown" "--window-id $host --images '$shown' >out 2>err"
    sleep 3
    from=$(frames)
    sleep 2
    rate=$((($(frames) - from) / 2))
    if within 10 grep -qxF "$told" "$shown/err"; then
        echo "it said so, at $rate frames a second"
        check "it says the window is larger than the GL draws, and goes on" more_frames 100
        check "once, however many frames follow" test "$(lines_of "$shown/err" "$told")" -eq 1
    else
        # Nothing said: this GL holds the window, and an 11586 x 11586 frame takes it seconds.
        check "without a word, it draws the window, at seconds a frame ($rate a second)" \
            test "$rate" -lt 20
    fi
    kill -TERM "$pid"
    check "SIGTERM ends it with status 0" exits_cleanly
    close_host
}
# A saver's lines go to the session's log for as long as the screen is saved: a missing or broken
# image is told once, and again only when the file changes.
saver_tells_a_broken_image_once() {
    local shown missing broken
    open_host 800 600
    shown=$(solid_saver_images told)
    rm "$shown/$stars"
    # The session's log is everyone's: each line names the program and the file in full.
    missing="geocentric: $shown/$stars: No such file or directory"
    broken="geocentric: $shown/$stars: Not a raw PPM file"
    check "the saver appears without a star image" start "$shown" "--window-id $host --images '$shown' >out 2>err"
    check "frames keep coming for 3 s" frames_keep_coming_for 3
    echo "lines on standard error in those 3 s: $(wc -l <"$shown/err")"
    check "the missing image is told once" test "$(lines_of "$shown/err" "$missing")" -eq 1
    printf 'not an image\n' >"$shown/$stars"
    check "a broken one in its place is told" while_drawing grep -qxF "$broken" "$shown/err"
    frames_keep_coming_for 3
    check "once in 3 s" test "$(lines_of "$shown/err" "$broken")" -eq 1
    printf 'not an image either\n' >"$shown/$stars"
    two_broken() { test "$(lines_of "$shown/err" "$broken")" -eq 2; }
    check "changed, it is told again" while_drawing two_broken
    frames_keep_coming_for 3
    check "once more in 3 s, and nothing else all along" \
        test "$(lines_of "$shown/err" "$broken")" -eq 2 -a "$(wc -l <"$shown/err")" -eq 3
    close_host
    check "the host's going ends it with status 0" exits_cleanly
}

# A saver with no images draws black where they would be, as a saved screen is, all night: what
# it draws with three black images, the halo's own light alone.
probed_after_3_s() {  # FOLDER IMAGES_FOLDER
    local failed=0
    export GEOCENTRIC_PROBE="400 300 5 5 794 594" GEOCENTRIC_PROBE_FILE=$1/probe
    start "$1" "--window-id $host --images '$2' >out 2>err" && frames_keep_coming_for 3 || failed=1
    unset GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE
    ((failed == 0)) || return 1
    kill -TERM "$pid"
    exits_cleanly
}
saver_with_no_images() {
    local empty black
    open_host 800 600
    empty=$(folder_with empty)
    black=$(folder_with black)
    local image
    for image in "$earth" "$space" "$stars"; do solid_ppm "$black/$image" 0 0 0; done
    check "the saver draws three black images" probed_after_3_s "$black" "$black"
    check "and a folder of no images, frames coming for 3 s" probed_after_3_s "$empty" "$empty"
    check "as black at the globe's middle and the backdrop's corners" \
        diff <(tr '\n' ';' <"$black/probe") <(tr '\n' ';' <"$empty/probe")
    close_host
}

part_saver() {
    program_options
    saver_with_no_images
    hosts_that_cannot_hold_it
    window_with_images
    saver_in_a_host
    saver_on_the_root
    saver_in_a_hidden_host
    saver_on_a_very_wide_screen
    saver_in_a_host_too_large
    saver_tells_a_broken_image_once
}

# ---- The screen saver ends at once on SIGTERM -----------------------------------------------
# xscreensaver sends SIGTERM and does not wait. Ends within 2 s with status 0, without touching
# the display, which may be held or stopped; prints how long it took.
term_ends_it() {
    local status
    kill -TERM "$pid"
    ms_until_gone SIGTERM program_ended || return 1
    wait "$pid"
    status=$?
    pid=
    ((status == 0)) || { echo "exit status $status"; return 1; }
}
# The window of the saver that ended is gone, once the display serves again.
saver_window_gone() { eventually window_gone; window=; }

part_signals() {
    local huge shown grab_in
    open_host 800 600
    # 16385 x 16385, 805 MB of pixels: seconds of reading and building before the first frame.
    huge=$(folder_with huge "$space" "$stars")
    printf 'P6\n16385 16385\n255\n' >"$huge/$earth"
    truncate -s $(($(stat -c %s "$huge/$earth") + 16385 * 16385 * 3)) "$huge/$earth"
    check "the saver appears with a 16385 x 16385 earth" start "$huge" "--window-id $host --images '$huge' >out 2>err"
    sleep 0.5
    check "half a second later it has drawn no frame: the image is loading" test "$(frames)" -eq 0
    check "SIGTERM ends it then, with status 0" term_ends_it
    saver_window_gone

    shown=$(solid_saver_images grabbed)
    check "the saver appears with plain images" start "$shown" "--window-id $host --images '$shown' >out 2>err"
    check "frames keep coming" more_frames 10
    exec {grab_in}> >(exec "$grab_server" >"$work/grab")
    check "another client holds the display server" eventually grep -qx grabbed "$work/grab"
    check "SIGTERM ends it while the server is held, with status 0" term_ends_it
    exec {grab_in}>&-
    saver_window_gone

    shown=$(solid_saver_images stopped)
    check "the saver appears again" start "$shown" "--window-id $host --images '$shown' >out 2>err"
    check "frames keep coming" more_frames 10
    kill -STOP "$XVFB_PID"
    check "SIGTERM ends it while the server is stopped, with status 0" term_ends_it
    kill -CONT "$XVFB_PID"
    saver_window_gone
    close_host
}

# ---- The screen saver as a desktop's background ---------------------------------------------
# Under a window manager, --root without xscreensaver lies below every window: an ordinary window
# shows over it and gets the keys typed into it.
part_desktop() {
    local shown wm_pid xev_pid xev_window x y width height
    # twm places windows at once (RandomPlacement) and never holds the server while it does.
    # F12 lowers the window under the pointer to the bottom of the stack, as a user may.
    printf '%s\n' RandomPlacement NoGrabServer 'TitleFont "fixed"' 'ResizeFont "fixed"' \
        'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' \
        '"F12" = : window : f.lower' >"$work/twmrc"
    LC_ALL=C twm -f "$work/twmrc" >"$work/twm.log" 2>&1 &
    wm_pid=$!
    xev -geometry 300x200+200+200 >"$work/xev.log" 2>&1 &
    xev_pid=$!
    find_xev() { xev_window=$(xdotool search --name '^Event Tester$' 2>/dev/null | head -n 1); [ -n "$xev_window" ]; }
    check "the window manager frames an ordinary window" eventually find_xev
    shown=$(solid_saver_images desktop)
    check "the saver appears on the root window" start "$shown" "--root --images '$shown' >out 2>err"
    check "frames keep coming" more_frames 10
    lowest() {
        local bottom
        bottom=$(xwininfo -root -children | awk '/^ +0x/ { id = $1 } END { print id }')
        [ "$((bottom))" = "$window" ] || { echo "the lowest of the root's children: $bottom"; return 1; }
    }
    check "it is the lowest of the root's children" lowest
    read -r x y width height <<<"$(xwininfo -id "$xev_window" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')"
    x=$((x + width / 2))
    y=$((y + height / 2))
    white_there() {
        local shown_there
        shown_there=$(screen_pixel "$x" "$y")
        [ "$shown_there" = "255 255 255" ] || { echo "at ($x, $y): $shown_there"; return 1; }
    }
    check "the ordinary window shows over it, white as xev draws it" white_there
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool key q
    check "a key typed with the pointer over that window reaches it" eventually grep -q '^KeyPress event' "$work/xev.log"
    # twm's frame of the window goes to the bottom, and the scene goes back below it.
    local frame
    frame=$(xwininfo -id "$xev_window" -tree | awk '/Parent window id:/ { print $4 }')
    frame_just_above_the_scene() {
        local stack
        stack=$(xwininfo -root -children | awk '/^ +0x/ { print $1 }' | tail -n 2 | tr '\n' ' ')
        [ "$stack" = "$frame $(printf '0x%x' "$window") " ] || { echo "the lowest two: $stack"; return 1; }
    }
    xdotool key F12
    check "lowered to the bottom by the window manager, the window goes back above the scene" \
        eventually frame_just_above_the_scene
    check "and shows over it" white_there
    # Another client raises the scene over every window: it goes back below them.
    xdotool windowraise "$window"
    check "raised by another client, it goes back below every window" eventually lowest
    check "and the ordinary window shows over it" white_there
    check "frames keep coming" more_frames 10
    # One scene a screen: a second is refused, and the first goes on.
    (cd "$shown" && timeout 20 "$program" --root --images "$shown" >second-out 2>second-err)
    check "a second --root on the screen ends with status 1" test "$?" -eq 1
    check "saying that one is drawing there already" says "$shown/second-err" \
        "geocentric: another geocentric is drawing on the root window of screen 0"
    check "and leaves no window" test "$(xwininfo -root -children | grep -cF "\"$GEOCENTRIC_WINDOW_TITLE\"")" -eq 1
    check "the first goes on" more_frames 10
    check "SIGINT ends it with status 0 within 2 s" signal_ends_cleanly INT
    check "it printed no instructions and no message" test ! -s "$shown/out" -a ! -s "$shown/err"
    kill "$xev_pid" "$wm_pid"
    wait "$xev_pid" "$wm_pid" 2>/dev/null
}

# ---- Streams that others hold or stop --------------------------------------------------------
# Every line in FILE is a missing image's or a drop notice for CAUSE, and the file ends with a
# line's end.
whole_lines_only() {
    local file=$1 cause=$2
    [ ! -s "$file" ] || [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] ||
        { echo "ends on a cut line: $(tail -c 60 "$file" | cat -A)"; return 1; }
    ! grep -vxF -e "$earth: No such file or directory" -e "$space: No such file or directory" \
        -e "$stars: No such file or directory" "$file" |
        grep -vE "^geocentric: [0-9]+ lines? dropped: $cause\$" | grep -m 3 .
}
# Frames keep coming for SECONDS, looked at each second.
frames_keep_coming_for() {
    local second
    for second in $(seq "$1"); do
        more_frames 5 || { echo "no frames after $second s"; return 1; }
        sleep 1
    done
}
# The program's end of the TCP connection to PORT holds the same unsent bytes over five frames,
# each of which tries lines: full.
send_queue() { ss -tnH state established "( dport = :$1 )" | awk '{ print $2 }'; }
send_queue_full() {
    local before
    before=$(send_queue "$1")
    more_frames 5 && [ -n "$before" ] && [ "$before" -gt 0 ] && [ "$(send_queue "$1")" = "$before" ]
}
size_above() { (($(stat -c %s "$1") > $2)); }
grown_or_gone() { size_above "$1" "$2" || program_ended; }
no_room_on() { [ "$(df -B1 --output=avail "$1" | tail -n 1)" -lt 64 ]; }
needs_root() { [ "$(id -u)" -eq 0 ] || { echo "not run: $1 needs root"; return 1; }; }

# Another user's pipe, as runuser, sudo -u and containers run with --user give: the program cannot
# open it again as its own, so it writes only when the pipe has room.
other_users_pipe() {
    needs_root "another user's pipe" || return 0
    local theirs held
    theirs=$(folder_with theirs)
    chmod 0755 "$work"
    chmod 0777 "$theirs"
    # The frame counter is nobody's to write too; start's rewrite keeps the file's mode.
    head -c 8 /dev/zero >"$theirs/frames"
    chmod 0666 "$theirs/frames"
    # The build and the source may sit in a folder only root can enter: nobody runs copies, and
    # reads a copy of the sanitizer build's leak suppressions.
    cp "$program" "$frame_counter" "$theirs/"
    local program=$theirs/${program##*/} frame_counter=$theirs/${frame_counter##*/}
    if [[ "${LSAN_OPTIONS:-}" == *suppressions=* ]]; then
        local suppressions=${LSAN_OPTIONS#*suppressions=}
        suppressions=${suppressions%%:*}
        cp "$suppressions" "$theirs/lsan.supp"
        local -x LSAN_OPTIONS=${LSAN_OPTIONS/"suppressions=$suppressions"/"suppressions=$theirs/lsan.supp"}
    fi
    mkfifo -m 0600 "$theirs/pipe"
    exec {held}<>"$theirs/pipe"  # root's reader, which never reads
    perl -e 'open(my $pipe, "+<", $ARGV[0]) or die; fcntl($pipe, 1031, 4096) or die' "$theirs/pipe"
    check "window appears, run as nobody with root's pipe for standard error" \
        start "$theirs" '>/dev/null 2>pipe' 'setpriv --reuid=65534 --regid=65534 --clear-groups'
    check "frames keep coming for 10 s while nobody reads root's pipe" frames_keep_coming_for 10
    check "it closes with status 0" closes_cleanly
    exec {held}<&-
}

# A FIFO whose reader went before the program opened it again, and a reader that comes later and
# never reads.
late_fifo_reader() {
    local late held reader
    late=$(folder_with late)
    mkfifo "$late/pipe"
    (exec 3<"$late/pipe") &  # lets the shell's open go through, and leaves at once
    check "window appears with standard error into a FIFO whose reader went" start "$late" '>out 2>pipe'
    exec {held}<"$late/pipe"
    # One page, so that it fills within seconds even on the slowest driver.
    perl -e 'open(my $pipe, "<&=", 3) or die; fcntl($pipe, 1031, 4096) or die' 3<&"$held"
    check "frames keep coming for 10 s while the late reader reads nothing" frames_keep_coming_for 10
    cat <&"$held" >"$late/err" &
    reader=$!
    check "frames keep coming once it reads" more_frames 20
    check "it closes with status 0" closes_cleanly
    [ -z "$pid" ] || stop  # the reader reads until the program has gone
    exec {held}<&-
    wait "$reader"
    check "the late reader gets whole lines and drop notices" whole_lines_only "$late/err" '.*'
}

# tcp_listener FOLDER STREAM [BUFFER]: a listener on a port of its own ($port, its process
# $listener) that reads nothing until FOLDER/go appears, then reads its one connection into
# FOLDER/read until the connection ends; and FOLDER/connect.pl PORT COMMAND..., which runs the
# command with STREAM (STDOUT or STDERR) on a connection to it. With BUFFER, both ends have
# buffers of that many bytes, so that the connection fills within a second; without, the system's
# own, which grow to megabytes.
tcp_listener() {
    local folder=$1 stream=$2 buffer=${3:-0}
    perl -MIO::Socket::INET -MSocket -e '
        my ($port_file, $go, $out, $buffer) = @ARGV;
        my $listener = IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0,
            ReuseAddr => 1) or die "listen: $!";
        setsockopt($listener, SOL_SOCKET, SO_RCVBUF, 0 + $buffer) if $buffer;
        open(my $p, ">", $port_file) or die; print $p $listener->sockport, "\n"; close $p;
        my $connection = $listener->accept or die "accept: $!";
        select(undef, undef, undef, 0.05) until -e $go;
        open(my $o, ">", $out) or die; binmode $o;
        while (sysread($connection, my $bytes, 65536)) { print $o $bytes }
        close $o;' "$folder/port" "$folder/go" "$folder/read" "$buffer" &
    listener=$!
    eventually test -s "$folder/port"
    port=$(cat "$folder/port")
    cat >"$folder/connect.pl" <<PERL
use IO::Socket::INET; use Socket;
my \$port = shift;
my \$socket = IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => \$port) or die "connect: \$!";
setsockopt(\$socket, SOL_SOCKET, SO_SNDBUF, $buffer) or die if $buffer;
open($stream, ">&", \$socket) or die; exec @ARGV or die;
PERL
}

# A TCP connection whose reader falls behind and reads again as the program ends: the cut line is
# finished and the lines dropped since the last that got through are counted, at exit.
tcp_at_exit() {
    local tcp listener port shown delivered dropped
    tcp=$(folder_with tcp)
    tcp_listener "$tcp" STDERR 4096
    check "window appears with standard error on a TCP connection" \
        start "$tcp" '>out' "perl $tcp/connect.pl $port"
    check "the connection fills while the reader reads nothing" within 60 send_queue_full "$port"
    check "frames keep coming" frames_keep_coming_for 2
    # Closed while stopped and full, it ends with at most the frame it was drawing; its reader
    # reads from then on.
    kill -STOP "$pid"
    shown=$(frames)
    "$close_window" "$window"
    touch "$tcp/go"
    eventually test -e "$tcp/read"
    kill -CONT "$pid"
    check "it closes with status 0" exits_cleanly
    [ -z "$pid" ] || stop  # the listener reads until the program has gone
    wait "$listener"
    check "the reader got only whole lines" whole_lines_only "$tcp/read" 'the reader fell behind'
    delivered=$(grep -c ': No such file or directory$' "$tcp/read")
    dropped=$(drop_count "$tcp/read")
    echo "$shown frames or more: $delivered lines delivered, $dropped told dropped"
    # The lines dropped after the last that got through are counted only at exit.
    check "every line is delivered or counted: twelve a frame, four for each image" \
        test $((delivered + dropped)) -ge $((12 * shown))
}
# Standard output on a TCP connection whose reader reads nothing until the program has gone:
# however the connection stood when it filled, the reader then gets only whole lines. The system's
# buffers grow to take over a hundred thousand key lines; a line that filled them used to go in
# part, and the rest never followed.
tcp_never_read() {
    local never listener port keys
    never=$(folder_with never "$earth" "$space" "$stars")
    tcp_listener "$never" STDOUT
    check "window appears with standard output on a TCP connection" \
        start "$never" '2>err' "perl $never/connect.pl $port"
    keys=$(printf 'x %.0s' $(seq 10000))
    # Full when the lines of ten thousand keys more leave its queue as it was. Frames after the
    # keys tell that the program has taken them all: it handles every pending event before it
    # draws.
    key_lines_fill() {
        local before
        before=$(send_queue "$port")
        # shellcheck disable=SC2086 # one key a word
        xdotool key --delay 0 $keys && more_frames 3 &&
            [ -n "$before" ] && [ "$(send_queue "$port")" = "$before" ]
    }
    # The system's buffers hold some hundred thousand lines: sixty rounds are six times that.
    fills_within_rounds() {
        for _ in $(seq "$1"); do key_lines_fill && return 0; done
        echo "still growing after $1 rounds of keys: $(send_queue "$port") bytes unsent"
        return 1
    }
    check "the connection fills with key lines while the reader reads nothing" \
        fills_within_rounds 60
    check "it closes with status 0" closes_cleanly
    touch "$never/go"
    wait "$listener"
    check "the reader got only whole lines" whole_key_lines "$never/read"
    echo "$(grep -c "^Pressing 120 doesn't do anything.\$" "$never/read") key lines delivered"
}
# The file holds the instructions, then lines for the key x and drop notices, and ends with a
# line's end.
whole_key_lines() {
    [ "$(head -c ${#instructions} "$1")" = "${instructions%$'\n\n'}" ] ||
        { echo "the instructions are not first: $(head -c 200 "$1" | cat -A)"; return 1; }
    [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] ||
        { echo "ends on a cut line: $(tail -c 60 "$1" | cat -A)"; return 1; }
    ! tail -c +$((${#instructions} + 1)) "$1" | grep -vxF "Pressing 120 doesn't do anything." |
        grep -vE '^geocentric: [0-9]+ lines? dropped: the reader fell behind$' | grep -m 3 .
}

# The terminal goes away: the program, its session's leader, gets SIGHUP, and keeps running.
terminal_hangs_up() {
    local hangup
    hangup=$(folder_with hangup "$earth" "$space" "$stars")
    check "window appears with its output on a terminal" script_with "$hangup"
    kill -9 "$script_pid"
    wait "$script_pid" 2>/dev/null
    check "frames keep coming for 3 s after the terminal went" frames_keep_coming_for 3
    # Not a child of this shell's, so its status cannot be had here: it must end when closed.
    "$close_window" "$window"
    check "it ends when its window is closed" eventually program_ended
    pid=
    eventually window_gone
    window=
}

# A terminal that stops reading for a while gets every line once it reads again.
terminal_stops() {
    local stopped
    stopped=$(folder_with stopped "$earth" "$stars")
    check "window appears with its output on a terminal" script_with "$stopped"
    check "frames keep coming on a terminal" more_frames 20
    kill -STOP "$script_pid"
    check "frames keep coming for 5 s while the terminal reads nothing" frames_keep_coming_for 5
    kill -CONT "$script_pid"
    check "frames keep coming once it reads again" more_frames 20
    terminal_kept_every_line "$stopped" "$space"
    stop_script
}

# A file-size limit on standard error's file: the file stops growing on a whole line.
file_size_limit() {
    local limited near_the_limit=$((15 * 1024)) appeared
    limited=$(folder_with limited)
    start "$limited" '>out 2>err' 'prlimit --fsize=16384 --'
    appeared=$?
    ((appeared == 0)) && within 60 grown_or_gone "$limited/err" "$near_the_limit"
    if [ "${GALLIUM_DRIVER:-}" = zink ] && program_ended && { wait "$pid"; (($? == 135)); }; then
        # Debian 13's zink dies of SIGBUS under a file-size limit as soon as it draws, in any GL
        # program, whatever the program writes: the GL tests die the same way.
        echo "not run on this zink: the driver dies of SIGBUS under a file-size limit"
        pid=
        eventually window_gone
        window=
        return 0
    fi
    check "window appears with a 16 KiB file-size limit" test "$appeared" -eq 0
    check "the file grows to the limit" size_above "$limited/err" "$near_the_limit"
    check "frames keep coming for 3 s past the limit" frames_keep_coming_for 3
    echo "standard error's file: $(stat -c %s "$limited/err") bytes"
    check "the file holds whole lines only" whole_lines_only "$limited/err" '.*'
    check "it closes with status 0" closes_cleanly
}

# A full disk, which frees again: the lines that could not be written are counted, with the reason.
full_disk() {
    needs_root "mounting a small file system" || return 0
    local disk full free
    disk=$work/disk
    mkdir "$disk"
    mount -t tmpfs -o size=256k geocentric-test "$disk" || { echo "cannot mount a tmpfs"; return 1; }
    free=$(df -B1 --output=avail "$disk" | tail -n 1)
    head -c $((free - 4 * 1024)) /dev/zero >"$disk/filler"
    full=$(folder_with full)
    check "window appears with standard error on a nearly full disk" start "$full" ">out 2>$disk/err"
    check "the disk fills" within 60 no_room_on "$disk"
    check "frames keep coming for 3 s on a full disk" frames_keep_coming_for 3
    rm "$disk/filler"
    check "frames keep coming once there is room" more_frames 20
    check "the file holds whole lines only" whole_lines_only "$disk/err" 'No space left on device'
    check "the lines dropped are counted with their reason" \
        grep -qE '^geocentric: [0-9]+ lines? dropped: No space left on device$' "$disk/err"
    check "it closes with status 0" closes_cleanly
    umount "$disk"
}

part_sockets() {
    tcp_at_exit
    tcp_never_read
}

part_readers() {
    other_users_pipe
    late_fifo_reader
    terminal_hangs_up
    terminal_stops
    file_size_limit
    full_disk
}

resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
not_red() { ! probe_shows 41 10 10 && test -s "$folder/probe"; }

# ---- The Earth from a map ------------------------------------------------------------------------
# A grey world with a red patch north of the place that faces the viewer and a blue one east of
# it, made into the globe by geocentric-earth (beside the program in the build folder): on screen
# the red lies above the globe's centre and the blue right of it, each where a globe seen from the
# eye at the start shows its place.
marked_map() {  # FILE: 720 x 360, half a degree a pixel; red about 20 E 40 N, blue about 50 E 10 N
    perl -e 'print "P6\n720 360\n255\n";
        for my $y (0 .. 359) { for my $x (0 .. 719) {
            my ($lon, $lat) = (($x + 0.5) / 2 - 180, 90 - ($y + 0.5) / 2);
            my @c = (128, 128, 128);
            @c = (255, 0, 0) if abs($lon - 20) < 3 && abs($lat - 40) < 3;
            @c = (0, 0, 255) if abs($lon - 50) < 3 && abs($lat - 10) < 3;
            print pack("C3", @c) } }' >"$1"
}

# predicted_spot LON LAT: where on the window the place shows, "X Y" from the top left, for the
# default earth image's face: its normal in the eye's frame (x east, y north, z to the eye), the
# point of the sphere, and the perspective projection.
predicted_spot() {
    awk -v lon="$1" -v lat="$2" -v R="$GEOCENTRIC_EARTH_RADIUS" -v D="$GEOCENTRIC_EYE_DISTANCE" \
        -v fov="$GEOCENTRIC_FIELD_OF_VIEW" -v size="$size" -v flon="$GEOCENTRIC_FACING_LONGITUDE" \
        -v flat="$GEOCENTRIC_FACING_LATITUDE" 'BEGIN {
        d = atan2(1, 1) / 45; flon *= d; flat *= d; lon *= d; lat *= d
        ex = cos(lat) * cos(lon); ey = cos(lat) * sin(lon); ez = sin(lat)
        nx = -sin(flon) * ex + cos(flon) * ey
        ny = -sin(flat) * cos(flon) * ex - sin(flat) * sin(flon) * ey + cos(flat) * ez
        nz = cos(flat) * cos(flon) * ex + cos(flat) * sin(flon) * ey + sin(flat) * ez
        px = R * nx; py = R * ny; pz = -D + R * nz; half = size / 2
        scale = half / (sin(fov * d / 2) / cos(fov * d / 2))
        printf "%.1f %.1f\n", half + scale * px / -pz, half - scale * py / -pz }'
}

# The pixels about a spot, 41 x 41 of them, for the frame counter's probes, which count rows from
# the bottom: read from the frames as drawn, this holds on drivers whose frames do not reach a
# virtual screen (zink).
SPOT_REACH=20
spot_probes() {  # X Y (from the top left)
    awk -v x="$1" -v y="$2" -v size="$size" -v reach="$SPOT_REACH" 'BEGIN {
        x = int(x); y = int(y)
        for (dy = -reach; dy <= reach; dy++) for (dx = -reach; dx <= reach; dx++)
            printf "%d %d ", x + dx, size - 1 - (y + dy) }'
}

# spot_in COLOUR X Y FIRST: the centre, "X Y" from the top left, of the probed pixels about (X, Y)
# (from probe line FIRST on) where that channel, red or blue, leads the others by more than 40.
spot_in() {
    local lines=$(((2 * SPOT_REACH + 1) * (2 * SPOT_REACH + 1)))
    sed -n "$4,$(($4 + lines - 1))p" "$folder/probe" |
        awk -v colour="$1" -v x0="$2" -v y0="$3" -v reach="$SPOT_REACH" '{
            i = NR - 1; x = int(x0) + i % (2 * reach + 1) - reach; y = int(y0) + int(i / (2 * reach + 1)) - reach
            lead = colour == "red" ? $1 - ($2 > $3 ? $2 : $3) : $3 - ($1 > $2 ? $1 : $2)
            if (lead > 40) { sx += x + 0.5; sy += y + 0.5; n++ } }
            END { if (n) printf "%.1f %.1f\n", sx / n, sy / n }'
}

# lands_near SPOT PREDICTED: the two within 2 pixels on each axis.
lands_near() {
    local x y px py
    read -r x y <<<"$1"
    read -r px py <<<"$2"
    [ -n "$y" ] && awk -v a="$x" -v b="$y" -v c="$px" -v e="$py" \
        'BEGIN { exit !((a - c) ^ 2 <= 4 && (b - e) ^ 2 <= 4) }'
}

part_earth() {
    local shown red blue red_at blue_at centre=$((size / 2)) second
    shown=$(folder_with marked)
    marked_map "$shown/world.ppm"
    check "geocentric-earth makes the globe from the map" \
        bash -c "cd '$shown' && '$images/geocentric-earth' world.ppm"
    solid_ppm "$shown/$space" 0 0 0
    solid_ppm "$shown/$stars" 0 0 0
    red_at=$(predicted_spot 20 40)
    blue_at=$(predicted_spot 50 10)
    second=$(((2 * SPOT_REACH + 1) * (2 * SPOT_REACH + 1) + 1))
    # shellcheck disable=SC2086 # a spot is two words, X and Y
    GEOCENTRIC_PROBE="$(spot_probes $red_at)$(spot_probes $blue_at)"
    export GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE=$shown/probe
    check "window appears with the marked globe" start "$shown"
    check "frames keep coming" more_frames 5
    unset GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE
    # shellcheck disable=SC2086 # as above
    red=$(spot_in red $red_at 1)
    # shellcheck disable=SC2086 # as above
    blue=$(spot_in blue $blue_at "$second")
    echo "red patch at (${red:-none}), predicted ($red_at); blue at (${blue:-none}), predicted ($blue_at); the centre: $centre"
    check "north is up: the red patch lies above the centre" \
        awk -v y="${red#* }" -v c="$centre" 'BEGIN { exit !(y != "" && y < c - 50) }'
    check "east is right: the blue patch lies right of the centre" \
        awk -v x="${blue%% *}" -v c="$centre" 'BEGIN { exit !(x != "" && x > c + 50) }'
    check "the red patch is where a globe seen from the eye shows its place" lands_near "$red" "$red_at"
    check "and so is the blue" lands_near "$blue" "$blue_at"
    check "it closes with status 0" closes_cleanly
}

# The live Earth, from solid images: red by day, blue by night, each naming a face about the place
# the Sun stands over at one moment.
SUN_MOMENT=2027-04-16T10:00Z
sun_images() {  # FOLDER LONGITUDE LATITUDE: the day and night images facing that place
    solid_ppm "$1/$earth" 200 0 0 "# centre $2,$3"
    solid_ppm "$1/$GEOCENTRIC_NIGHT_IMAGE" 0 0 120 "# centre $2,$3"
    solid_ppm "$1/$space" 0 0 0
    solid_ppm "$1/$stars" 0 0 0
}
# Probes on the globe's centre line: halfway out to the left, the centre, halfway out to the right.
probe_the_halves() {
    local centre=$((size / 2)) half=$((GEOCENTRIC_GLOBE_RADIUS / 2))
    GEOCENTRIC_PROBE="$((centre - half)) $centre $centre $centre $((centre + half)) $centre"
    export GEOCENTRIC_PROBE GEOCENTRIC_PROBE_FILE=$1/probe
}
# probes_show day|night day|night day|night: the probes, left to right, show day (red) or night
# (blue), whatever the halo adds over them.
probes_show() {
    local expected=("$@") probe=0 r g b
    [ -s "$folder/probe" ] && [ "$(wc -l <"$folder/probe")" -eq 3 ] || return 1
    while read -r r g b; do
        case ${expected[probe]} in
        day) ((r > 150 && b < 60)) || return 1 ;;
        night) ((b > 90 && r < 60)) || return 1 ;;
        esac
        probe=$((probe + 1))
    done <"$folder/probe"
}
# sun_seen OPTIONS LONGITUDE LATITUDE DAY_OR_NIGHT... [then DAY_OR_NIGHT...]: the globe facing that
# place, started with the options, shows day and night at the probes as given, and then, if asked,
# as given after "then".
sun_seen() {
    local options=$1 seen
    seen=$(folder_with "sun-$2-$3-$RANDOM")
    sun_images "$seen" "$2" "$3"
    probe_the_halves "$seen"
    start "$seen" "$options >out 2>err" || return 1
    shift 3
    local first=("$@") later=()
    if [ "${4:-}" = "then" ]; then
        first=("$1" "$2" "$3")
        later=("${@:5}")
    fi
    while_drawing probes_show "${first[@]}" ||
        { echo "probes: $(tr '\n' ' ' <"$folder/probe")"; stop; return 1; }
    if ((${#later[@]})); then
        while_drawing probes_show "${later[@]}" ||
            { echo "later probes: $(tr '\n' ' ' <"$folder/probe")"; stop; return 1; }
    fi
    closes_cleanly
}

part_sun() {
    local lon lat east west opposite try="Try 'geocentric --help'\."$'\n'
    read -r lon lat < <("$subsolar_point" "$SUN_MOMENT")
    east=$(turned_longitude "$lon" 90)
    west=$(turned_longitude "$lon" -90)
    opposite=$(turned_longitude "$lon" 180)
    echo "the Sun stands over $lon E, $lat N at $SUN_MOMENT"
    check "with the Sun over the face, the whole disc is day" \
        sun_seen "--sun=$SUN_MOMENT" "$lon" "$lat" day day day
    check "with the Sun behind the Earth, the whole disc is night" \
        sun_seen "--sun=$SUN_MOMENT" "$opposite" "$(awk -v l="$lat" 'BEGIN { print -l }')" night night night
    check "with the Sun 90 degrees west of the face, the left half is day and the right half night" \
        sun_seen "--sun=$SUN_MOMENT" "$east" 0 day "" night
    check "with the Sun 90 degrees east, the other way round" \
        sun_seen "--sun=$SUN_MOMENT" "$west" 0 night "" day
    # At 3600 times the pace the face's noon lasts some five seconds, and night falls over it
    # after six and a half.
    check "a time-lapse turns the face's day to night as the hours pass" \
        sun_seen "--sun=$SUN_MOMENT --time-lapse 3600" "$lon" "$lat" "" day "" "then" "" night ""
    check "--delay spaces the frames, and they keep coming" \
        sun_seen "--sun=$SUN_MOMENT --delay 100000" "$lon" "$lat" day day day
    check "a moment that is no moment is refused" options_exit 2 "" \
        "geocentric: --sun takes a moment in UTC such as 2027-03-20T16:45Z, not 'tomorrow'"$'\n'"$try" --sun=tomorrow
    check "a date that does not exist is refused" options_exit 2 "" \
        "geocentric: --sun takes a moment in UTC such as 2027-03-20T16:45Z, not '2027-13-01T00:00Z'"$'\n'"$try" \
        --sun=2027-13-01T00:00Z
    check "a negative delay is refused" options_exit 2 "" \
        "geocentric: --delay takes microseconds, a whole number from 0 to 100000000, not '-5'"$'\n'"$try" --delay -5
    check "a delay that is no number is refused" options_exit 2 "" \
        "geocentric: --delay takes microseconds, a whole number from 0 to 100000000, not 'x'"$'\n'"$try" --delay x
    check "a time-lapse of 0 is refused" options_exit 2 "" \
        "geocentric: --time-lapse takes a factor above 0, such as 3600, not '0'"$'\n'"$try" --sun --time-lapse 0
    check "a time-lapse without --sun is refused" options_exit 2 "" \
        "geocentric: --time-lapse needs --sun"$'\n'"$try" --time-lapse 3600
}

"part_$part"
finish_checks
