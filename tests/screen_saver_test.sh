#!/usr/bin/env bash
# The Debian package's xscreensaver module under a real xscreensaver daemon, on a 16:9 virtual
# screen: the daemon, run as a user of its own (it refuses to start modules as root), finds the
# module through the package's link, and shows it when told to; the scene fills the screen with
# the installed images and a round globe, and the module ends with status 0 when the daemon
# deactivates it. A subreaper above the daemon sees the module's end if the daemon does not wait.
# Usage: screen_saver_test.sh BUILD DEB SUBREAPER
set -uo pipefail
build=$1
deb=$(realpath "$2")
subreaper=$(realpath "$3")
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$(dirname "$0")/support/checks.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"
export GEOCENTRIC_XVFB_SCREEN=1600x900x24
start_xvfb || exit 1

# Everything the daemon's user reads lives in the scratch folder, which it must be able to enter.
chmod 0755 "$work"
root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/games/geocentric
home=$work/home
mkdir "$home"
# Images of plain colours, whose globe can be measured, in a folder of the daemon's home.
images=$home/heavens
mkdir "$images"
solid_scene_images "$images"
# The README's lines: the installed images, and the user's own, named from the home folder as
# the README does (the daemon starts its modules without a shell to expand ~).
cat >"$home/.xscreensaver" <<EOF_SETTINGS
mode: one
selected: 0
splash: False
lock: False
fade: False
unfade: False
timeout: 0:30:00
programs: geocentric --root \\n\\
          geocentric --root --images ~/heavens \\n
EOF_SETTINGS

as_daemon_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody: "$home"
    as_daemon_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
daemon_env=(env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$root/usr/libexec/xscreensaver:/usr/bin:/bin"
    LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe XDG_RUNTIME_DIR="$home")
command_daemon() { "${as_daemon_user[@]}" "${daemon_env[@]}" xscreensaver-command "$@" >/dev/null 2>&1; }

# xscreensaver looks in its own module folder before PATH, so an installed geocentric there would
# run in place of the one under test. Then the daemon runs in a mount namespace of its own where
# /dev/null covers the installed one: a search of PATH passes over what it cannot run. A user
# other than root mounts as root of a user namespace, and the daemon runs as that user again in
# one nested inside it.
installed_module=/usr/libexec/xscreensaver/geocentric
hide_installed_module=()
if [ -e "$installed_module" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        # shellcheck disable=SC2016 # the inner shell expands them
        hide_installed_module=(unshare --mount --propagation private
            sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$installed_module")
    else
        # shellcheck disable=SC2016 # the inner shell expands them
        hide_installed_module=(unshare --user --map-root-user --mount --propagation private
            sh -c 'mount --bind /dev/null "$0" && user=$1 group=$2 && shift 2 &&
                exec unshare --user --map-user="$user" --map-group="$group" "$@"'
            "$installed_module" "$(id -u)" "$(id -g)")
    fi
    echo "geocentric is installed: the daemon runs with $installed_module hidden"
fi
(cd "$home" && exec "$subreaper" "$work/reaped" "${hide_installed_module[@]}" "${as_daemon_user[@]}" \
    "${daemon_env[@]}" xscreensaver -no-splash -verbose) >"$work/daemon.log" 2>&1 &
daemon=$!
stop_daemon() { kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null; }
trap 'stop_daemon; cleanup' EXIT
check "the daemon starts as $("${as_daemon_user[@]}" id -un)" eventually command_daemon -version

# The module: a process running the package's program.
module_pid() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        [ "$(readlink "$exe" 2>/dev/null)" = "$program" ] && { basename "$(dirname "$exe")"; return 0; }
    done
    return 1
}
module_gone() { ! module_pid >/dev/null; }
# The scene's window, with no window manager a descendant of the daemon's, fills the screen.
fills_the_screen() {
    local geometry
    geometry=$(scene_geometry -root -tree)
    [ "$geometry" = 1600x900+0+0 ] || { echo "the scene's window: ${geometry:-none}"; return 1; }
}
# Its status, from the subreaper when the daemon left it behind, or else from the daemon's log.
ended_with_zero() {
    local status seen="the subreaper"
    status=$(awk -v pid="$1" '$1 == pid { print $2 }' "$work/reaped")
    [ -n "$status" ] || { seen="the daemon's log"
        status=$(sed -n "s/.*child pid $1 (geocentric) .* status \([0-9]*\)\$/\1/p" "$work/daemon.log"); }
    [ "$status" = 0 ] || { echo "status: ${status:-not seen}"; tail -n 5 "$work/daemon.log"; return 1; }
    echo "status 0, as $seen tells"
}
deactivated_within_2_s() {
    command_daemon -deactivate
    ms_until_gone -deactivate module_gone
}
# The globe on the screen, scaled from the window's by the screen's height.
radius=$(($(globe_radius) * 900 / GEOCENTRIC_WINDOW_SIZE))

activate() {  # ENTRY
    command_daemon -select "$1"
    eventually module_pid >/dev/null && within 20 fills_the_screen
}

check "-select 1 starts the package's module, which fills the screen" activate 1
pid=$(module_pid)
echo "the module: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
check "the centre shows the textured globe" eventually globe_is_textured screen_pixel 800 450 "$radius"
check "after -deactivate the module is gone within 2 s" deactivated_within_2_s
check "having exited with status 0" eventually ended_with_zero "$pid"

check "-select 2 starts it with the plain images in ~/heavens" activate 2
pid=$(module_pid)
round() {
    local width height
    import -window root "$work/shot.png" 2>/dev/null
    read -r width height <<<"$(disc_extent "$work/shot.png" 800 450 30)"
    echo "the globe on 1600 x 900: $width wide, $height high; the window's, scaled: $((2 * radius))"
    ((width > 0 && 100 * (width > height ? width - height : height - width) <= 3 * height))
}
check "the globe is as wide as it is high, within 3%" eventually round
check "after -deactivate it is gone within 2 s" deactivated_within_2_s
check "having exited with status 0" eventually ended_with_zero "$pid"

stop_daemon
check "nothing of it is left: no process" module_gone
check "and no window" bash -c "! xwininfo -root -tree | grep -qF '\"$GEOCENTRIC_WINDOW_TITLE\"'"
finish_checks
