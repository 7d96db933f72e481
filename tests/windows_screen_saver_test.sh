#!/usr/bin/env bash
# Checks Windows' screen saver under Wine, on a 16:9 virtual screen, as setup.exe /S installs it in
# a Wine prefix of its own: geocentric.scr is in System32, where Windows lists savers; started
# there with /S it covers the screen with the installed images and a round globe and hides the
# pointer, and a key, a click or a move of the pointer past a few pixels ends it with status 0,
# while a 1-pixel move does not; with /p it draws in the preview pane of another program's
# window, and ends when the pane goes, and refuses a handle that is no pane (the desktop's); with
# /c it shows the settings dialog, whose choices are stored for the user and taken by /S: the
# live Earth and the frame rate; it ends with status 0 when the dialog is closed. Wine shows one monitor on a
# virtual X server of two screens, so the black covers of the other monitors are not seen here.
# Usage: windows_screen_saver_test.sh SETUP.exe BUILD_FOLDER PREVIEW_HOST.exe CURSOR_SHOWN
#        SUBSOLAR_POINT
#   (CURSOR_SHOWN: the native tests/support/cursor-shown, which reads the pointer's image;
#   SUBSOLAR_POINT: the native tests/support/subsolar-point, where the Sun stands at a moment)
set -uo pipefail
setup=$(realpath "$1")
preview_host=$(realpath "$3")
cursor_shown=$(realpath "$4")
subsolar_point=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
source "$here/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$here/support/checks.sh"
# shellcheck source=/dev/null
source "$2/scene_facts.sh"

use_own_wine_prefix
saver='C:\windows\system32\geocentric.scr'

export GEOCENTRIC_XVFB_SCREEN=1600x900x24
start_xvfb || exit 1
check "setup.exe /S exits 0" "$wine" "$setup" /S
/usr/lib/wine/wineserver64 -w
check "geocentric.scr is in System32" test -f "$drive/windows/system32/geocentric.scr"

# The globe on the screen, scaled from the window's by the screen's height.
radius=$(($(globe_radius) * 900 / GEOCENTRIC_WINDOW_SIZE))
fills_the_screen() {
    local geometry
    geometry=$(scene_geometry -root -tree)
    [ "$geometry" = 1600x900+0+0 ] || { echo "the saver's window: ${geometry:-none}"; return 1; }
}
# start_saver: the installed saver over the whole screen, started as Windows starts it, from
# another folder, with the pointer resting mid-screen.
start_saver() {
    xdotool mousemove 400 300
    (cd "$work" && exec "$wine" "$saver" /S >"$work/out" 2>"$work/err") &
    pid=$!
    find_window 30 && within 20 fills_the_screen && eventually takes_focus
}
still_running() { sleep 1; ! program_ended; }

pointer_before=$("$cursor_shown")
check "/S covers the screen with the scene" start_saver
pointer_hidden() {
    local shown
    shown=$("$cursor_shown")
    ((pointer_before > 0 && shown == 0)) || { echo "pointer pixels: $pointer_before before, $shown now"; return 1; }
}
check "and hides the pointer" eventually pointer_hidden
check "the centre shows the installed earth image" eventually globe_is_textured screen_pixel 800 450 "$radius"
check "setup.exe /S with the saver running fails with status 2" \
    bash -c "'$wine' '$setup' /S; test \$? -eq 2"
# Plain images in the install folder, which the saver reads again as they change.
solid_scene_images "$installed"
round() {
    local width height
    import -window root "$work/shot.png" 2>/dev/null
    read -r width height <<<"$(disc_extent "$work/shot.png" 800 450 30)"
    echo "the globe on 1600 x 900: $width wide, $height high; the window's, scaled: $((2 * radius))"
    ((width > 0 && 100 * (width > height ? width - height : height - width) <= 3 * height))
}
check "with plain images in the install folder, the globe is as wide as it is high, within 3%" \
    eventually round
xdotool mousemove_relative 1 0
check "a 1-pixel move of the pointer does not end it" still_running
xdotool mousemove_relative 40 0
check "a 40-pixel move ends it with status 0" exits_cleanly

check "/S again" start_saver
xdotool click 1
check "a click ends it with status 0" exits_cleanly
check "/S again" start_saver
xdotool key space
check "a key ends it with status 0" exits_cleanly

# The settings: stored for the user under HKCU\Software\geocentric, and taken by /S.
stored() {  # VALUE: its data as reg prints it, or nothing
    "$wine" reg query 'HKCU\Software\geocentric' /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v v="$1" '$1 == v { print $3 }'
}
open_settings() {
    (cd "$work" && exec "$wine" "$saver" /c >"$work/out" 2>"$work/err") &
    pid=$!
    within 30 find_box && eventually takes_focus
}
find_box() { window=$(xdotool search --name '^geocentric$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
check "/c opens the settings dialog, which takes the keyboard" open_settings
# The focus starts on "Day and night as now"; Tab goes on to the frame rates.
xdotool key space Tab Down Return
check "OK ends it with status 0" exits_cleanly
check "it stored day and night as now" test "$(stored Sun)" = 0x1
check "and 50 frames a second, a delay of 20000 microseconds" test "$(stored FrameDelay)" = 0x4e20
check "/c again" open_settings
xdotool key space Escape
check "Escape ends it with status 0" exits_cleanly
check "and leaves the settings as they were" test "$(stored Sun)/$(stored FrameDelay)" = 0x1/0x4e20

# A green day and a blue night facing the place opposite the Sun, so that the live Earth shows
# night over the whole disc, and the lamp-lit globe green.
read -r sun_longitude sun_latitude < <("$subsolar_point" "$(date -u +%Y-%m-%dT%H:%MZ)")
face="# centre $(turned_longitude "$sun_longitude" 180),$(awk -v l="$sun_latitude" 'BEGIN { print -l }')"
solid_ppm "$installed/$GEOCENTRIC_EARTH_IMAGE" 0 255 0 "$face"
solid_ppm "$installed/$GEOCENTRIC_NIGHT_IMAGE" 0 0 200 "$face"
centre_is() {  # green|blue: the colour that stands out at the globe's centre
    local r g b
    read -r r g b <<<"$(screen_pixel 800 450)"
    case $1 in
    green) ((g > 2 * r + 40 && g > 2 * b + 40)) ;;
    blue) ((b > 2 * r + 40 && b > 2 * g + 40)) ;;
    esac || { echo "the centre: ${r:-} ${g:-} ${b:-}"; return 1; }
}
check "/S with day and night as now stored" start_saver
check "shows the night side, the Sun being behind the Earth" eventually centre_is blue
xdotool key space
check "a key ends it with status 0" exits_cleanly
"$wine" reg add 'HKCU\Software\geocentric' /v Sun /t REG_DWORD /d 0 /f >/dev/null 2>&1
check "/S with day and night as now unset" start_saver
check "shows the globe lit by its lamp" eventually centre_is green
xdotool key space
check "a key ends it with status 0" exits_cleanly

# The preview: the pane is black, so the green globe and the blue backdrop show that the frames
# reach it. The host window destroys the pane after 8 s and gives the saver's status.
"$wine" "$preview_host" "$saver" 320 240 8 >"$work/preview" 2>&1 &
pid=$!
find_preview() { window=$(xdotool search --name '^geocentric preview host$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
green_globe_in_pane() {
    local r g b
    read -r r g b <<<"$(window_pixel $((10 + 160)) $((10 + 120)))"
    ((g > 2 * r + 40 && g > 2 * b + 40)) || { echo "the pane's centre: ${r:-} ${g:-} ${b:-}"; return 1; }
}
blue_backdrop_in_pane() {
    local r g b
    read -r r g b <<<"$(window_pixel $((10 + 8)) $((10 + 8)))"
    ((b > 2 * r + 40 && b > 2 * g + 40)) || { echo "the pane's corner: ${r:-} ${g:-} ${b:-}"; return 1; }
}
preview_shows_the_globe() { find_preview && green_globe_in_pane; }
check "/p draws the globe in another program's preview pane" within 30 preview_shows_the_globe
check "and the backdrop around it" blue_backdrop_in_pane
out_of_sight() {
    local geometry x
    geometry=$(scene_geometry -root -tree)
    [ -n "$geometry" ] || return 0
    x=${geometry#*+}
    ((${x%%+*} >= 1600)) || { echo "the saver's own window: $geometry"; return 1; }
}
check "its own window is out of sight" out_of_sight
window=
check "when the pane goes, it ends with status 0" exits_cleanly
grep -v '^freeglut\|^This is quite likely' "$work/preview"

# Settings that close as a dialog does: hidden first, and destroyed, the pane with them, only
# once they are done (the host waits up to 10 s for the saver, then says it had to destroy them).
"$wine" "$preview_host" "$saver" 320 240 4 dialog >"$work/preview" 2>&1 &
pid=$!
check "/p draws in the pane of settings that close as a dialog" within 30 preview_shows_the_globe
window=
check "which, hidden, end it with status 0 before they are destroyed" exits_cleanly
grep -v '^freeglut\|^This is quite likely' "$work/preview"

# A preview pane is a child window: the desktop's handle, say, is refused, where the saver would
# paint over the whole screen with nothing to end it.
desktop=$("$wine" "$preview_host" desktop 2>/dev/null | tr -d '\r')
refuses_the_desktop() {
    local status
    [ -n "$desktop" ] || { echo "no handle for the desktop"; return 1; }
    (cd "$work" && timeout 60 "$wine" "$saver" /p "$desktop" >"$work/out" 2>"$work/err")
    status=$?
    ((status == 2)) || { echo "status $status"; return 1; }
    tr -d '\r' <"$work/err" |
        grep -qxF "geocentric: window $desktop is no preview pane: /p takes a child window" ||
        { echo "it said:"; cat "$work/err"; return 1; }
}
check "/p with the desktop's handle, which is no pane, is refused with status 2" refuses_the_desktop


/usr/lib/wine/wineserver64 -k
finish_checks
