#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a Wine prefix of its own: a silent install into
# Program Files, its Start-menu shortcut and its Add/Remove Programs entry, the installed program
# started as the Start menu starts it (with no console window), and a silent uninstall that leaves
# nothing behind.
# Usage: windows_installer_test.sh SETUP.exe BUILD_FOLDER HOLD_FILE.exe
#   (the cross build, for the scene's facts; a stand-in for another program holding a file open)
set -uo pipefail
setup=$(realpath "$1")
hold_file=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
source "$here/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$here/support/checks.sh"
# shellcheck source=/dev/null
source "$2/scene_facts.sh"

use_own_wine_prefix
shortcut=$drive/ProgramData/Microsoft/Windows/"Start Menu"/Programs/geocentric/geocentric.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\geocentric'
# Waits until every program of the prefix has ended: an NSIS uninstaller hands its work to a copy
# of itself and returns at once.
settled() { /usr/lib/wine/wineserver64 -w; }
registry() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r'; }

status_is() {  # STATUS COMMAND...
    local expected=$1 status
    shift
    "$@"
    status=$?
    ((status == expected)) || { echo "exit status $status"; return 1; }
}
system_saver=$drive/windows/system32/geocentric.scr
no_trace() {  # nothing of geocentric in the registry, the Start menu or System32
    ! grep -qi geocentric "$GEOCENTRIC_WINEPREFIX/system.reg" || { echo "a key in the registry"; return 1; }
    test ! -e "$(dirname "$shortcut")" -a ! -e "$system_saver" || { echo "a shortcut or the saver"; return 1; }
}

# Wine's programs take the display of the first one in the prefix, so the display comes first.
start_xvfb || exit 1
# A folder that not even root can write in: C: is a Unix folder, and this one of it is /proc.
"$wine" cmd /c exit >/dev/null 2>&1  # makes the prefix
ln -s /proc "$drive/ro"
check "setup.exe /S into a folder that cannot be written fails with status 1" \
    status_is 1 "$wine" "$setup" /S '/D=C:\ro\geocentric'
settled
check "and leaves no trace" no_trace
rm "$drive/ro"
check "setup.exe /S exits 0" "$wine" "$setup" /S
settled
installed_files() { (cd "$installed" && ls | sort); }
check "the program, the screen saver, the images and the night, README.txt, LICENSE.txt and the uninstaller are in Program Files\\geocentric" \
    diff <(printf '%s\n' LICENSE.txt README.txt Uninstall.exe geocentric.exe geocentric.scr geocentric-earth.exe "$GEOCENTRIC_EARTH_IMAGE" \
        "$GEOCENTRIC_SPACE_IMAGE" "$GEOCENTRIC_STAR_IMAGE" "$GEOCENTRIC_NIGHT_IMAGE" | sort) <(installed_files)
check "and the screen saver is in System32 too, where Windows lists savers" \
    cmp "$installed/geocentric.scr" "$system_saver"
# Debian 13's lnkinfo doubles each backslash of a path; 12's prints it as it is.
shortcut_field() {
    lnkinfo "$shortcut" 2>/dev/null | sed -n "s/^[[:space:]]*$1[[:space:]]*: //p" | sed 's/\\\\/\\/g'
}
check "the Start-menu shortcut starts the program" \
    test "$(shortcut_field 'Local path')" = 'C:\Program Files\geocentric\geocentric.exe'
check "in the install folder" test "$(shortcut_field 'Working directory')" = 'C:\Program Files\geocentric'
echo "shortcut: $(lnkinfo "$shortcut" | grep -E 'Local path|Working directory|Icon' | tr -s ' \t' ' ' | tr '\n' ';')"
entry() { registry "$uninstall_key" /v "$1" | sed -n "s/^ *$1 *REG_SZ *//p"; }
check "Add/Remove Programs lists it by name" test "$(entry DisplayName)" = geocentric
check "with its version" test "$(entry DisplayVersion)" = "$GEOCENTRIC_VERSION"
check "its publisher" test "$(entry Publisher)" = "The geocentric developers"
check "and its icon" test "$(entry DisplayIcon)" = 'C:\Program Files\geocentric\geocentric.exe'
echo "uninstall key:"
registry "$uninstall_key"

# cmd_line LINE: LINE run as a batch file runs it, exactly as written, its status the program's.
# NSIS takes _?= unquoted and last, which an argument that Wine quotes for holding a space never is.
cmd_line() {
    printf '@echo off\r\n%s\r\nexit /b %%errorlevel%%\r\n' "$1" >"$drive/line.bat"
    "$wine" cmd /c 'C:\line.bat'
}
installed_there() { test -e "$installed/$GEOCENTRIC_SPACE_IMAGE" -a -e "$installed/Uninstall.exe"; }

# Quoted, as Wine and PowerShell's Start-Process with a list of arguments quote it, _?= is not
# taken: the uninstaller returns at once and removes everything a moment later, itself too.
check "Uninstall.exe /S \"_?=FOLDER\", quoted, returns 0" \
    "$wine" "$installed/Uninstall.exe" /S '_?=C:\Program Files\geocentric'
settled
check "and does not take it: the uninstaller goes too" test ! -e "$installed/Uninstall.exe"
check "setup.exe /S installs it again" "$wine" "$setup" /S
settled

# Another program holding an installed file open: neither an install over it nor an uninstall
# can finish, and each stops with status 1, leaving the install listed.
coproc HOLD { "$wine" "$hold_file" "C:\\Program Files\\geocentric\\$GEOCENTRIC_SPACE_IMAGE" 2>&1; }
held() { local reply; read -r -t 60 reply <&"${HOLD[0]}" && [ "${reply%$'\r'}" = held ] || { echo "it said: $reply"; return 1; }; }
check "another program holds the installed $GEOCENTRIC_SPACE_IMAGE open" held
check "setup.exe /S over it fails with status 1" status_is 1 "$wine" "$setup" /S
check "and leaves it listed as it was" test "$(entry DisplayIcon)" = 'C:\Program Files\geocentric\geocentric.exe'
check "Uninstall.exe /S _?=FOLDER, unquoted, fails with status 1" \
    status_is 1 cmd_line '"C:\Program Files\geocentric\Uninstall.exe" /S _?=C:\Program Files\geocentric'
check "and leaves that file, the uninstaller and the entry in Add/Remove Programs" \
    bash -c "test -e '$installed/$GEOCENTRIC_SPACE_IMAGE' -a -e '$installed/Uninstall.exe' && '$wine' reg query '$uninstall_key' >/dev/null 2>&1"
[ -z "${HOLD_PID:-}" ] || { eval "exec ${HOLD[1]}>&-"; wait "$HOLD_PID" 2>/dev/null; }
check "let go, setup.exe /S installs it again" "$wine" "$setup" /S
settled
check "whole" installed_there

# While another installer runs (one waiting at its first page), a second stops with status 2.
"$wine" "$setup" >/dev/null 2>&1 &
first_installer=$!
installer_window() { xdotool search --name 'geocentric.*Setup' >/dev/null 2>&1; }
check "an installer waits at its first page" within 60 installer_window
exe_time() { stat -c %Y "$installed/geocentric.exe"; }
before=$(exe_time)
check "setup.exe /S beside it fails with status 2" status_is 2 "$wine" "$setup" /S
check "and installs nothing" test "$(exe_time)" = "$before"
kill "$first_installer" 2>/dev/null
/usr/lib/wine/wineserver64 -k
wait "$first_installer" 2>/dev/null

# A second folder while it is installed in the first: the first would be listed nowhere.
check "setup.exe /S into a second folder fails with status 2" \
    status_is 2 "$wine" "$setup" /S '/D=C:\second\geocentric'
settled
check "and changes nothing: the key and the shortcut name the first folder, the second is not made" \
    test "$(entry DisplayIcon)" = 'C:\Program Files\geocentric\geocentric.exe' -a \
    "$(shortcut_field 'Local path')" = 'C:\Program Files\geocentric\geocentric.exe' -a \
    ! -e "$drive/second"

# As the Start menu starts it: `start` in the shortcut's folder, where a console program would get
# a console window of its own.
"$wine" start /d 'C:\Program Files\geocentric' geocentric.exe >"$work/out" 2>"$work/err" &
pid=$!
check "started from the install folder, it opens its window" find_window 30
check "the globe wears the installed earth image" eventually globe_is_textured
only_its_window() {
    local shown others=
    for shown in $(xdotool search --onlyvisible --name .); do
        shown=$(xdotool getwindowname "$shown")
        [ "$shown" = "$GEOCENTRIC_WINDOW_TITLE" ] || others+="$shown; "
    done
    [ -z "$others" ] || { echo "also shown: $others"; return 1; }
}
check "no console window opens beside it" only_its_window

# Over the running program, an install or an uninstall fails and changes nothing: Windows keeps a
# running program's file from being replaced or removed.
before=$(exe_time)
# Not settled here: the program runs on in the prefix, and wine waits for these two by itself.
check "setup.exe /S over the running program fails with status 2" status_is 2 "$wine" "$setup" /S
check "and leaves the installed program's file alone" test "$(exe_time)" = "$before"
# An NSIS uninstaller hands its work to a copy of itself (Au_.exe) and returns 0 at once, so what
# it did shows in what it left; the program's still running, so the prefix does not settle.
uninstaller_copy_done() { ! pgrep -f 'Au_\.exe' >/dev/null; }
check "Uninstall.exe /S with the program running starts" "$wine" "$installed/Uninstall.exe" /S
sleep 1
check "and gives up" within 30 uninstaller_copy_done
check "and removes nothing: the program, the shortcut and the uninstall key are there" \
    bash -c "test -e '$installed/geocentric.exe' -a -e '$shortcut' && '$wine' reg query '$uninstall_key' >/dev/null 2>&1"
check "the program still runs" timeout 5 xwininfo -id "$window"
/usr/lib/wine/wineserver64 -k
wait "$pid" 2>/dev/null
pid=

# The install folder's screen saver, as the Start menu's settings start it.
"$wine" 'C:\Program Files\geocentric\geocentric.scr' /s >"$work/out" 2>"$work/err" &
pid=$!
check "the install folder's geocentric.scr /s opens its window" find_window 30
saver_time() { stat -c %Y "$installed/geocentric.scr"; }
before=$(saver_time)
check "setup.exe /S over it fails with status 2" status_is 2 "$wine" "$setup" /S
check "and leaves it alone" test "$(saver_time)" = "$before"
check "Uninstall.exe /S with it running starts" "$wine" "$installed/Uninstall.exe" /S
sleep 1
check "and gives up" within 30 uninstaller_copy_done
check "and removes nothing" test -e "$installed/geocentric.scr" -a -e "$shortcut"
/usr/lib/wine/wineserver64 -k
wait "$pid" 2>/dev/null
pid=

# The user's choice of screen saver, by its short name as Windows' settings write it.
saver_setting() { registry 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE | sed -n 's/^ *SCRNSAVE.EXE *REG_SZ *//p'; }
short_saver=$("$wine" cmd /c 'for %I in (C:\windows\system32\geocentric.scr) do @echo %~sI' 2>/dev/null | tr -d '\r')
"$wine" reg add 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE /d "$short_saver" /f >/dev/null 2>&1
settled
echo "screen saver setting: $(saver_setting)"

check "Uninstall.exe /S exits 0" "$wine" 'C:\Program Files\geocentric\Uninstall.exe' /S
settled
check "no file or folder is left in Program Files" test ! -e "$installed"
check "no shortcut is left" test ! -e "$(dirname "$shortcut")"
check "no screen saver is left in System32" test ! -e "$system_saver"
check "the uninstall key is gone" bash -c "! '$wine' reg query '$uninstall_key' >/dev/null 2>&1"
check "no key of its own is left in the registry" bash -c "! grep -qi geocentric '$GEOCENTRIC_WINEPREFIX/system.reg'"
check "the user's screen saver setting no longer names it" test -z "$(saver_setting)"

# Into a folder named outside the ANSI code page, with spaces: NSIS takes /D= unquoted and last,
# which only a command line written out whole gives it. Wine reads the Unix command line in the
# locale's encoding, and this one is UTF-8, whatever locale (or none) the test command inherits.
unicode_folder='C:\My Prögrams 星\geo centric'
cp "$setup" "$drive/setup.exe"
check "setup.exe /S /D=$unicode_folder exits 0" \
    env LC_ALL=C.UTF-8 "$wine" cmd /c "C:\setup.exe /S /D=$unicode_folder"
settled
check "the program is there" test -f "$drive/My Prögrams 星/geo centric/geocentric.exe"
check "the shortcut starts the program in that folder" \
    test "$(shortcut_field 'Working directory')" = "$unicode_folder"
echo "shortcut: $(lnkinfo "$shortcut" | grep -E 'Local path|Working directory|Icon' | sed 's/\\\\/\\/g' | tr -s ' \t' ' ' | tr '\n' ';')"
LC_ALL=C.UTF-8 "$wine" start /unix "$shortcut" >"$work/out" 2>"$work/err" &
pid=$!
check "and, opened, it starts the program" find_window 30
check "which shows the installed images" eventually globe_is_textured
/usr/lib/wine/wineserver64 -k
wait "$pid" 2>/dev/null
pid=
# Both folders are the install's own, so the uninstaller takes both away.
check "its Uninstall.exe /S removes it all, and the folder above it that the install made" bash -c \
    "LC_ALL=C.UTF-8 '$wine' '$unicode_folder\\Uninstall.exe' /S && /usr/lib/wine/wineserver64 -w && test ! -e '$drive/My Prögrams 星' -a ! -e '$(dirname "$shortcut")'"
/usr/lib/wine/wineserver64 -k

# A folder whose files' paths would pass MAX_PATH, where neither a shortcut nor the uninstall
# entry could start them, is refused; the longest that is not installs, and both start.
long_folder='C:'
for part in 1 2 3 4; do long_folder+="\\folder-$part-with-a-name-long-enough-to-near-max-path"; done
long_folder+="\\$(printf 'x%.0s' $(seq $((238 - ${#long_folder} - 12))))\\geocentric"
too_long="${long_folder%\\geocentric}\\geocentrics"
echo "folders of ${#long_folder} and ${#too_long} characters"
check "setup.exe /S into a folder of ${#too_long} characters fails with status 1" \
    status_is 1 "$wine" "$setup" /S "/D=$too_long"
settled
check "and makes nothing" test ! -e "$drive/folder-1-with-a-name-long-enough-to-near-max-path"
check "setup.exe /S into one of ${#long_folder} exits 0" "$wine" "$setup" /S "/D=$long_folder"
settled
"$wine" start /unix "$shortcut" >"$work/out" 2>"$work/err" &
pid=$!
check "its shortcut, opened, starts the program" find_window 30
/usr/lib/wine/wineserver64 -k
wait "$pid" 2>/dev/null
pid=
# As Add/Remove Programs runs it: the entry's command, with /S and _?= as the README gives them.
long_unix=$drive/${long_folder#C:\\}
long_unix=${long_unix//\\//}
uninstall_command=$(entry UninstallString | tr -d '"')
check "its uninstall entry's command, run with /S _?=FOLDER, exits 0" \
    cmd_line "$uninstall_command /S _?=$long_folder"
check "having removed the program and its shortcut" \
    test ! -e "$long_unix/geocentric.exe" -a -e "$long_unix/Uninstall.exe" -a ! -e "$(dirname "$shortcut")"
/usr/lib/wine/wineserver64 -k

finish_checks
