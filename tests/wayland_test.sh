#!/usr/bin/env bash
# The real program in a Wayland session, as on today's GNOME and KDE desktops: a headless weston
# compositor with XWayland, which the program reaches as an X display. Checks the window's own
# picture, the compositor's screenshot of it, the window's class, keys and closing.
# Usage: wayland_test.sh PROGRAM BUILD_FOLDER CLOSE_WINDOW FRAME_COUNTER_LIBRARY
# The build folder holds the default images and the scene's facts (scene_facts.sh). The frame
# counter is preloaded for what it keeps: the GL driver loaded to the end, so that LeakSanitizer
# can name the driver's memory in the sanitizer build.
set -uo pipefail
program=$1
images=$2
close_window=$3
frame_counter=$4
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=/dev/null
source "$images/scene_facts.sh"
# shellcheck source=support/checks.sh
source "$(dirname "$0")/support/checks.sh"

instructions=$'a increases xy rotation, s decreases. d increases z rotation, f decreases.\n\nThe up arrow zooms in, the down arrow zooms out. Enjoy!\n\n'
size=$GEOCENTRIC_WINDOW_SIZE

# weston and the XWayland it starts, ended by weston's process id; weston ends XWayland with it.
weston_pid=
stop_weston() {
    [ -n "$weston_pid" ] || return 0
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=
}
trap 'stop_weston; cleanup' EXIT

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf '[core]\nxwayland=true\n' >"$work/weston.ini"
socket=geocentric-test-$$
# The headless output draws nothing without pixman; the screenshooter needs --debug.
env -u DISPLAY -u WAYLAND_DISPLAY -u GALLIUM_DRIVER -u LIBGL_ALWAYS_SOFTWARE \
    weston --backend=headless-backend.so --use-pixman --xwayland --width=1280 --height=1024 \
    --socket="$socket" --config="$work/weston.ini" --debug >"$work/weston.log" 2>&1 &
weston_pid=$!

# XWayland takes the lowest free display number, which weston names in its log.
xwayland_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\)$/\1/p' "$work/weston.log"; }
xwayland_listens() { [ -n "$(xwayland_display)" ]; }
check "weston starts with XWayland" eventually xwayland_listens
DISPLAY=$(xwayland_display)
export DISPLAY
echo "XWayland on $DISPLAY"

folder=$work/images
mkdir "$folder"
for image in "$GEOCENTRIC_EARTH_IMAGE" "$GEOCENTRIC_SPACE_IMAGE" "$GEOCENTRIC_STAR_IMAGE"; do
    cp "$images/$image" "$folder"
done
(cd "$folder" && export LD_PRELOAD=$frame_counter \
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 &&
    exec "$program" >out 2>err) &
pid=$!
check "the window appears through XWayland" find_window

# The window's own picture, as X gives it.
picture_pixel() { file_pixel "$work/window.xwd" "$1" "$2"; }
window_picture_is_textured() {
    timeout 10 xwd -silent -id "$window" >"$work/window.xwd" && globe_is_textured picture_pixel
}
check "the window's own picture has the textured globe at its centre" within 30 window_picture_is_textured

# The compositor's screenshot, where the window's place on the output is its place on XWayland's
# root window.
read -r left top < <(timeout 10 xwininfo -id "$window" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
screenshot_pixel() { file_pixel "$work/screenshot.png" $((left + $1)) $((top + $2)); }
screenshot_seen=
screenshot_shows_the_scene() {
    local shot
    rm -f "$work"/wayland-screenshot-*.png
    screenshot_seen="no screenshot"
    (cd "$work" && WAYLAND_DISPLAY=$socket timeout 10 weston-screenshooter) >/dev/null 2>&1 || return 1
    shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] && mv "$shot" "$work/screenshot.png" || return 1
    # The globe stands still, so its centre is the same in both pictures.
    local r g b R G B
    read -r r g b <<<"$(picture_pixel $((size / 2)) $((size / 2)))"
    read -r R G B <<<"$(screenshot_pixel $((size / 2)) $((size / 2)))"
    screenshot_seen="the centre: ($r $g $b) in the window's picture, ($R $G $B) in the screenshot"
    [ -n "$b" ] && [ -n "$B" ] && near "$r" "$R" && near "$g" "$G" && near "$b" "$B" &&
        globe_is_textured screenshot_pixel
}
# Under a package build's load (every test at once) a screenshot can take seconds: a minute's
# tries, saying what the last one saw.
screenshot_shows_the_scene_within_a_minute() {
    within 60 screenshot_shows_the_scene || { echo "$screenshot_seen"; return 1; }
}
check "the compositor's screenshot shows the scene where the window is" \
    screenshot_shows_the_scene_within_a_minute

class_is_the_entrys() {
    local said
    said=$(timeout 10 xprop -id "$window" WM_CLASS)
    [ "$said" = "WM_CLASS(STRING) = \"geocentric\", \"$GEOCENTRIC_APP_ID\"" ] || { echo "$said"; return 1; }
}
check "the window's class is the menu entry's" class_is_the_entrys

# A headless compositor has no seat, so there is no keyboard for XTEST's keys to come through:
# the keys are sent to the window itself.
timeout 10 xdotool key --window "$window" a Up q
check "keys reach it: the controls say nothing, another key its code" \
    holds_exactly "$folder/out" "${instructions}Pressing 113 doesn't do anything."$'\n'

check "closing the window exits with status 0" closes_cleanly
check "nothing on standard error" test ! -s "$folder/err"

xwayland_pid=$(sed -n 's/.*Spawned Xwayland server, pid \([0-9]*\)$/\1/p' "$work/weston.log" | tail -n 1)
stop_weston
xwayland_gone() { [ -z "$xwayland_pid" ] || process_gone "$xwayland_pid"; }
check "weston and its XWayland are gone" eventually xwayland_gone
echo "the Wayland session took ${SECONDS} s"
finish_checks
