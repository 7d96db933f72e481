# shellcheck shell=bash
# Shared by the shell tests: named checks that count failures, retrying with a deadline, a scratch
# folder and a program that go away however the test ends, reading the program's window, and
# writing solid-colour images.
# Sourced after scripts/lib.sh; what reads the scene's facts needs the build's scene_facts.sh too,
# and stops without it. A test ends with `finish_checks`.
#
# The globals it keeps and reads, which the test sets:
#   work    a scratch folder made here, removed at the end
#   pid     the program started last, killed at the end if it still runs (empty: none)
#   window  the X window of that program, for the pixel probes and the focus (empty: none)
# and, for closes_cleanly only:
#   close_window  the close-window tool

work=$(mktemp -d)
pid=
window=
cleanup() {
    [ -z "$pid" ] || { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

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

# The pixel of $window at (x, y) from its top left, as "R G B". With no window, import would wait
# for a click on one; so there must be a window, and a deadline.
window_pixel() {
    [ -n "${window:-}" ] || return 1
    timeout 10 import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | rgb_of_txt
}

# screen_pixel X Y: the pixel of the whole screen at (x, y), as "R G B".
screen_pixel() { timeout 10 import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | rgb_of_txt; }

# file_pixel FILE X Y: the pixel of a picture file at (x, y) from its top left, as "R G B".
file_pixel() {
    timeout 10 convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | rgb_of_txt
}

# The first pixel of ImageMagick's txt: listing, as "R G B".
rgb_of_txt() { sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' | head -n 1; }

# find_window [SECONDS]: waits up to SECONDS (20) for the program's window and sets $window; fails
# when none appears. A search fails outright when a window goes while it looks (Wine makes and
# ends windows of its own as a program starts), so it is tried again until the deadline.
find_window() {
    local deadline=$((SECONDS + ${1:-20}))
    window=
    until [ -n "$window" ]; do
        ((SECONDS < deadline)) || return 1
        window=$(timeout 5 xdotool search --name "^${GEOCENTRIC_WINDOW_TITLE}\$" 2>/dev/null | head -n 1)
        [ -n "$window" ] || sleep 0.1
    done
}

# Ends the program started last, at once, and waits for its window to go, so that the next
# find_window cannot find that one.
stop() {
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    [ -z "$window" ] || eventually window_gone
    window=
}
window_gone() { ! timeout 5 xwininfo -id "$window" >/dev/null 2>&1; }

# Closes the window as a window manager's close button does and waits up to 10 seconds for the
# program to end; succeeds if it exited with status 0.
closes_cleanly() {
    # shellcheck disable=SC2154 # the test sets it, as the top says
    "$close_window" "$window" || return 1
    exits_cleanly
}
# Waits up to 10 seconds for the program to end; succeeds if it exited with status 0.
exits_cleanly() {
    eventually program_ended || { echo "still running after the close"; stop; return 1; }
    wait "$pid"
    local status=$?
    pid=
    eventually window_gone
    window=
    ((status == 0)) || { echo "exit status $status"; return 1; }
}
program_ended() { process_gone "$pid"; }
# process_gone PID: the process has ended. An orphan that ended can stay a zombie for good in a
# PID namespace whose first process reaps nothing, as in sbuild's chroots; it counts as gone.
process_gone() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -z "$state" ] || [ "$state" = Z ]
}

# within SECONDS COMMAND...: retries the command until it succeeds, for up to SECONDS; for what
# takes long on the slowest driver or under Wine.
within() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

# A window that is found may not be viewable yet, and then refuses the focus: retry this.
takes_focus() { timeout 2 xdotool windowfocus --sync "$window" 2>/dev/null; }

# file_is FILE TEXT: FILE holds exactly TEXT, trailing newlines included.
file_is() { [ "$(cat "$1"; printf x)" = "${2}x" ]; }

# Waits until FILE holds exactly TEXT; the program is never stopped first, so what arrives was
# flushed as it was written.
holds_exactly() {
    eventually file_is "$1" "$2" || { printf 'has:\n%s\n' "$(cat -A "$1")"; return 1; }
}

# near A B: two channel values within 3 of each other.
near() { (($1 - $2 <= 3 && $2 - $1 <= 3)); }

# solid_ppm FILE R G B [COMMENT]: an 8 x 8 image of one colour, the comment line (such as the face
# geocentric-earth names, "# centre LON,LAT") in its header if one is given.
solid_ppm() {
    local pixel
    pixel=$(printf '\\%03o\\%03o\\%03o' "$2" "$3" "$4")
    { printf 'P6\n%s8 8\n255\n' "${5:+$5$'\n'}"; for _ in $(seq 64); do printf '%b' "$pixel"; done; } >"$1"
}

# turned_longitude LONGITUDE DEGREES: the longitude that many degrees east of it, within -180 to
# 180.
turned_longitude() {
    awk -v l="$1" -v d="$2" 'BEGIN { l += d; while (l > 180) l -= 360; while (l < -180) l += 360; print l }'
}

# The globe's radius on screen in pixels, rounded, and the column of a probe just inside its left
# edge on the centre line, as the build worked them out.
globe_radius() { echo "${GEOCENTRIC_GLOBE_RADIUS:?no scene facts: source the scene_facts.sh of a build}"; }
globe_left_edge() { echo "${GEOCENTRIC_GLOBE_EDGE_PROBE:?no scene facts: source the scene_facts.sh of a build}"; }

# Plain white light on a white globe gives grey everywhere; the earth image gives colour somewhere
# on the globe. Probes a grid over the middle of the disc, reading pixels with the command given
# (X Y -> "R G B"), by default window_pixel, about the window's centre or the point given with the
# globe's radius there.
globe_is_textured() {  # [PIXEL [X Y RADIUS]]
    local pixel=${1:-window_pixel} x=${2:-$((GEOCENTRIC_WINDOW_SIZE / 2))}
    local y=${3:-$((GEOCENTRIC_WINDOW_SIZE / 2))} step=$((${4:-$(globe_radius)} / 5)) i j r g b high low
    for i in -2 -1 0 1 2; do
        for j in -2 -1 0 1 2; do
            read -r r g b <<<"$("$pixel" $((x + i * step)) $((y + j * step)))"
            [ -n "$b" ] || continue
            high=$((r > g ? (r > b ? r : b) : (g > b ? g : b)))
            low=$((r < g ? (r < b ? r : b) : (g < b ? g : b)))
            ((high - low > 30)) && return 0
        done
    done
    return 1
}

# disc_extent FILE X Y THRESHOLD: the width and height, as "W H", of the bright disc about (X, Y)
# in a picture file: the runs along its row and its column whose brightest channel passes the
# threshold, unbroken from that point.
disc_extent() {
    local row column
    row=$(convert "$1" -crop "x1+0+$3" +repage -depth 8 txt:- | line_values)
    column=$(convert "$1" -crop "1x+$2+0" +repage -depth 8 txt:- | line_values)
    echo "$(run_through "$row" "$2" "$4") $(run_through "$column" "$3" "$4")"
}
# The brightest channel of each pixel of a txt: listing of one row or column, in order.
line_values() {
    sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\3 \4 \5/p' |
        awk '{ m = $1; if ($2 > m) m = $2; if ($3 > m) m = $3; print m }'
}
# run_through VALUES AT THRESHOLD: how long the run above the threshold through index AT is.
run_through() {
    awk -v at="$2" -v threshold="$3" '{ v[NR - 1] = $1 } END {
        if (v[at] <= threshold) { print 0; exit }
        for (low = at; low > 0 && v[low - 1] > threshold; low--) {}
        for (high = at; high + 1 < NR && v[high + 1] > threshold; high++) {}
        print high - low + 1 }' <<<"$1"
}

# solid_scene_images FOLDER: the three images in plain colours, a green globe on a blue backdrop
# with a black star box, whose edges the screen-saver tests measure.
solid_scene_images() {
    solid_ppm "$1/$GEOCENTRIC_EARTH_IMAGE" 0 255 0
    solid_ppm "$1/$GEOCENTRIC_SPACE_IMAGE" 0 0 255
    solid_ppm "$1/$GEOCENTRIC_STAR_IMAGE" 0 0 0
}

# scene_geometry XWININFO_ARGUMENT...: the geometry (WxH+X+Y) of the scene's window among the
# windows xwininfo lists with those arguments.
scene_geometry() {
    xwininfo "$@" | grep -F "\"$GEOCENTRIC_WINDOW_TITLE\"" | awk '{ print $(NF-1) }' | head -n 1
}

# ms_until_gone WHAT GONE_COMMAND...: polls every 10 ms until the command succeeds, and prints how
# long that took after WHAT; fails after 2 s.
ms_until_gone() {
    local what=$1 began=$EPOCHREALTIME tries=0
    shift
    until "$@"; do
        ((tries++ < 200)) || { echo "still running 2 s after $what"; return 1; }
        sleep 0.01
    done
    echo "$what to exit: $(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }') ms"
}

# use_own_wine_prefix: Wine runs in a prefix of the test's own, in the scratch folder; sets $wine
# (scripts/wine.sh), $drive (its C:) and $installed (where the installer puts the program).
# shellcheck disable=SC2034 # the three are read by the Windows tests
use_own_wine_prefix() {
    export GEOCENTRIC_WINEPREFIX=$work/prefix WINEPREFIX=$work/prefix
    wine=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/wine.sh
    drive=$GEOCENTRIC_WINEPREFIX/drive_c
    installed=$drive/"Program Files"/geocentric
}

finish_checks() {
    echo "$failures failed"
    ((failures == 0))
}
