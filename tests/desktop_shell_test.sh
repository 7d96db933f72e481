#!/usr/bin/env bash
# The package's window under a desktop shell that users run, headless with XWayland: the shell must
# file it under the package's menu entry, and a control without an entry (xeyes) under none, so that
# the check cannot pass by accident. KWin is asked through a script of the test's own, GNOME Shell
# through its Eval call.
# Each run has mount, network and process namespaces of its own and a /tmp of its own, so that its
# XWayland display meets no other and nothing it started outlives it. The package's tree lies over
# /usr there, read-only, so that its programs and images are where its entry names them (GNOME
# Shell ignores an entry whose program is not where it says), whether or not the machine has a
# /usr/games or /usr/share/games of its own.
# Usage: desktop_shell_test.sh kwin|gnome-shell BUILD DEB CLOSE_WINDOW
set -uo pipefail
shell=$1
build=$2
deb=$3
close_window=$4
case $shell in
kwin | gnome-shell) ;;
*) echo "desktop_shell_test.sh: no shell named '$shell'" >&2; exit 2 ;;
esac
# The kernel ends whatever is left in the process namespace when the test ends, and the test with
# it if CTest's deadline ends unshare.
if [ -z "${GEOCENTRIC_SHELL_NAMESPACE:-}" ]; then
    exec unshare --mount --net --pid --fork --kill-child --mount-proc \
        env GEOCENTRIC_SHELL_NAMESPACE=1 bash "$0" "$@"
fi
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$(dirname "$0")/support/checks.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"

# The package and the close-window tool, held open before the new /tmp hides them if they are
# there.
exec {deb_fd}<"$deb" {close_fd}<"$close_window"
rmdir "$work"
mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
mkdir -m 0700 "$work"
close_window=$work/close-window
cp "/proc/self/fd/$close_fd" "$close_window" && chmod +x "$close_window" || exit 1
mkdir -m 1777 /tmp/.X11-unix

root=$work/root
dpkg-deb -x "/proc/self/fd/$deb_fd" "$root" || exit 1
entry=$(ls "$root"/usr/share/applications/*.desktop)
app_id=$(basename "$entry" .desktop)
entry_field() { sed -n "s/^$1=//p" "$entry"; }
mount -t overlay overlay -o "lowerdir=$root/usr:/usr" /usr || exit 1
export XDG_DATA_DIRS=/usr/share
export XDG_RUNTIME_DIR=$work/runtime
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY GALLIUM_DRIVER

# start_bus session|system: a bus of the test's own, its address exported.
start_bus() {
    local kind=$1 socket=$work/$1-bus
    cat >"$work/$kind-bus.conf" <<EOF
<busconfig>
  <type>$kind</type>
  <listen>unix:path=$socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/> <allow send_destination="*"/> <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --nofork --nosyslog --config-file="$work/$kind-bus.conf" >"$work/$kind-bus.log" 2>&1 &
    bus_socket_made() { [ -S "$socket" ]; }
    eventually bus_socket_made || { cat "$work/$kind-bus.log"; return 1; }
    if [ "$kind" = session ]; then
        export DBUS_SESSION_BUS_ADDRESS=unix:path=$socket
    else
        export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$socket
    fi
}
check "a session bus of the test's own starts" start_bus session || exit 1

# XWayland's display, once the shell's window manager runs on it. Mutter's XWayland asks for the
# key it writes to the runtime folder.
window_manager_runs() {
    local socket key
    socket=$(ls /tmp/.X11-unix 2>/dev/null | head -n 1)
    [ -n "$socket" ] || return 1
    export DISPLAY=:${socket#X}
    key=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    [ -z "$key" ] || export XAUTHORITY=$key
    timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# shell_starts: started at $1 (now_ms), the shell has its window manager up within 60 s.
shell_starts() {
    local began=$1
    within 60 window_manager_runs || { tail -n 30 "$work/shell.log"; return 1; }
    echo "$shell started in $(($(now_ms) - began)) ms, XWayland on $DISPLAY"
}

# The program as its menu entry starts it, and the control.
start_both() {
    (cd "$(entry_field Path)" && exec $(entry_field Exec) >"$work/out" 2>"$work/err") &
    pid=$!
    find_window 60 || return 1
    # The control ends with the namespace.
    xeyes &
    control_window_is_there() { timeout 5 xdotool search --class '^xeyes$' >/dev/null 2>&1; }
    within 60 control_window_is_there
}

# ---- KWin --------------------------------------------------------------------------------------
# kwin_says: KWin's account of every window, one line each, from a script of the test's own that
# prints each window's caption, class and menu entry (KWin 6 names windowList what 5 names
# clientList). Its prints reach the log as kwin_scripting's debug messages, "js: " and the
# arguments with a space between.
kwin_asks=0
kwin_says() {
    local name=geocentric-ask-$((kwin_asks++)) number
    cat >"$work/$name.js" <<EOF
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (const w of windows)
    print("window", w.caption, "resourceClass", w.resourceClass, "desktopFileName", w.desktopFileName);
print("$name done");
EOF
    number=$(timeout 10 dbus-send --session --print-reply=literal --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript string:"$work/$name.js" string:"$name" | awk '{ print $2 }')
    [ -n "$number" ] && ((number >= 0)) || return 1
    # KWin 6 puts the script at /Scripting/ScriptN, KWin 5 at /N.
    timeout 10 dbus-send --session --print-reply --dest=org.kde.KWin "/Scripting/Script$number" \
        org.kde.kwin.Script.run >/dev/null 2>&1 ||
        timeout 10 dbus-send --session --print-reply --dest=org.kde.KWin "/$number" \
            org.kde.kwin.Script.run >/dev/null 2>&1 || return 1
    script_done() { grep -aq "$name done" "$work/shell.log"; }
    eventually script_done || return 1
    sed -n "/$name done/q; s/^js: //p" "$work/shell.log" | grep -a '^window '
}
kwin_line() { grep -aF "window $1 resourceClass " "$work/said.log" | tail -n 1; }
kwin_lists_both() {
    kwin_says >"$work/said.log" || return 1
    [ -n "$(kwin_line "$GEOCENTRIC_WINDOW_TITLE")" ] && [ -n "$(kwin_line xeyes)" ]
}
kwin_entry_is() {  # caption, entry (empty: none)
    [[ $(kwin_line "$1") == *" desktopFileName $2" ]]
}

run_kwin() {
    # Debian 12's binary carries a file capability that a container may not grant; a copy has none.
    cp /usr/bin/kwin_wayland "$work/kwin_wayland" || return 1
    local began
    began=$(now_ms)
    QT_LOGGING_RULES=kwin_scripting.debug=true \
        "$work/kwin_wayland" --virtual --xwayland --width 1280 --height 1024 \
        --socket geocentric-shell --no-lockscreen --no-global-shortcuts --no-kactivities \
        >"$work/shell.log" 2>&1 &
    check "KWin starts with XWayland" shell_starts "$began" || return 1
    check "the program's window and the control's appear" start_both || return 1
    check "a script of the test's own lists both windows" within 30 kwin_lists_both || return 1
    echo "KWin says:"
    kwin_line "$GEOCENTRIC_WINDOW_TITLE"
    kwin_line xeyes
    check "KWin files the program's window under the menu entry" \
        kwin_entry_is "$GEOCENTRIC_WINDOW_TITLE" "$app_id"
    check "and the control under none" kwin_entry_is xeyes ""
    close_program
}

# ---- GNOME Shell -------------------------------------------------------------------------------
# gnome_says: GNOME Shell's account of every window, one line each: its title, then the app its
# window tracker files it under.
gnome_says() {
    local said
    said=$(timeout 10 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "
            const tracker = imports.gi.Shell.WindowTracker.get_default();
            global.get_window_actors().map(actor => actor.meta_window).map(window => {
                const app = tracker.get_window_app(window);
                return window.get_title() + ' -> ' + (app ? app.get_id() : 'no app');
            }).join(';')") || return 1
    # The answer is the value as JSON: (true, '"first -> app;second -> app"').
    [[ $said == "(true, '\""*"\"')" ]] || { echo "$said" >&2; return 1; }
    said=${said#"(true, '\""}
    tr ';' '\n' <<<"${said%"\"')"}"
}
gnome_line() { grep -aF "$1 -> " "$work/said.log" | tail -n 1; }
gnome_lists_both() {
    gnome_says >"$work/said.log" 2>"$work/said.err" || return 1
    [ -n "$(gnome_line "$GEOCENTRIC_WINDOW_TITLE")" ] && [ -n "$(gnome_line xeyes)" ]
}
gnome_app_is() {  # title, app
    [ "$(gnome_line "$1")" = "$1 -> $2" ]
}
gnome_app_is_a_window_of_its_own() {  # title
    [[ $(gnome_line "$1") == "$1 -> window:"* ]]
}

run_gnome_shell() {
    # A system bus of the test's own, and no systemd: GNOME Shell takes a /run/systemd for logind,
    # which it would then ask for a session.
    check "a system bus of the test's own starts" start_bus system || return 1
    [ ! -d /run/systemd ] || mount -t tmpfs tmpfs /run/systemd || return 1
    # Eval answers only in unsafe mode, which an extension of the test's own turns on: in the
    # module form from GNOME Shell 45 on, and in the older form before.
    local uuid=unsafe-mode@geocentric.test major
    local folder=$HOME/.local/share/gnome-shell/extensions/$uuid
    major=$(gnome-shell --version | awk '{ split($3, v, "."); print v[1] }')
    mkdir -p "$folder" "$XDG_CONFIG_HOME/glib-2.0/settings"
    printf '{ "uuid": "%s", "name": "Unsafe mode", "description": "For the test", "shell-version": ["%s"] }\n' \
        "$uuid" "$major" >"$folder/metadata.json"
    if ((major >= 45)); then
        cat >"$folder/extension.js" <<'EOF'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class UnsafeMode extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() {}
}
EOF
    else
        cat >"$folder/extension.js" <<'EOF'
function init() {
    return { enable() { global.context.unsafe_mode = true; }, disable() {} };
}
EOF
    fi
    printf "[org/gnome/shell]\nenabled-extensions=['%s']\n" "$uuid" \
        >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    export GSETTINGS_BACKEND=keyfile
    local began
    began=$(now_ms)
    gnome-shell --headless --wayland --wayland-display=geocentric-shell \
        --virtual-monitor 1280x1024 >"$work/shell.log" 2>&1 &
    check "GNOME Shell starts with XWayland" shell_starts "$began" || return 1
    check "the program's window and the control's appear" start_both || return 1
    check "its Eval lists both windows" within 30 gnome_lists_both ||
        { cat "$work/said.err"; tail -n 30 "$work/shell.log"; return 1; }
    echo "GNOME Shell says:"
    gnome_line "$GEOCENTRIC_WINDOW_TITLE"
    gnome_line xeyes
    check "GNOME Shell files the program's window under the menu entry" \
        gnome_app_is "$GEOCENTRIC_WINDOW_TITLE" "$app_id.desktop"
    check "and the control under an app of its own window" gnome_app_is_a_window_of_its_own xeyes
    # The entry's name is set beside the class for the shells that go by the name; GNOME Shell
    # goes by it too, for a window whose class names no entry.
    local control
    control=$(timeout 5 xdotool search --class '^xeyes$' | head -n 1)
    timeout 5 xprop -id "$control" -f _GTK_APPLICATION_ID 8u -set _GTK_APPLICATION_ID "$app_id"
    control_filed_by_name() { gnome_lists_both && gnome_app_is xeyes "$app_id.desktop"; }
    check "and the control under the menu entry once it names the entry as an application id" \
        eventually control_filed_by_name
    gnome_line xeyes
    close_program
}

# The program, asked about, must close as ever.
close_program() {
    check "closing the window exits with status 0" closes_cleanly
    check "nothing on standard error" test ! -s "$work/err"
}

"run_${shell//-/_}"
echo "the $shell session took ${SECONDS} s"
finish_checks
