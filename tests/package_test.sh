#!/usr/bin/env bash
# Checks the installed form of geocentric: the install tree that `cmake --install` makes from
# BUILD, the Debian package DEB built from the same rules by debhelper, and its menu entry,
# started as a desktop would start it, on a virtual display of its own.
# Usage: package_test.sh BUILD DEB
set -uo pipefail
build=$1
deb=$2
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$(dirname "$0")/support/checks.sh"
# shellcheck source=/dev/null
source "$build/scene_facts.sh"

# ---- The install tree ----------------------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
app_id=$(basename "$prefix"/share/applications/*.desktop .desktop)
installed_files() { (cd "$prefix" && find . -type f | sort); }
expected_files=$(sort <<EOF_FILES
./games/geocentric
./games/geocentric-earth
./share/applications/$app_id.desktop
./share/games/geocentric/$GEOCENTRIC_EARTH_IMAGE
./share/games/geocentric/$GEOCENTRIC_SPACE_IMAGE
./share/games/geocentric/$GEOCENTRIC_STAR_IMAGE
./share/games/geocentric/$GEOCENTRIC_NIGHT_IMAGE
./share/icons/hicolor/128x128/apps/$app_id.png
./share/icons/hicolor/256x256/apps/$app_id.png
./share/icons/hicolor/32x32/apps/$app_id.png
./share/icons/hicolor/48x48/apps/$app_id.png
./share/icons/hicolor/64x64/apps/$app_id.png
./share/man/man6/geocentric-earth.6.gz
./share/man/man6/geocentric.6.gz
./share/metainfo/$app_id.metainfo.xml
./share/xscreensaver/config/geocentric.xml
EOF_FILES
)
check "the install tree holds what it should, where it should" \
    diff <(echo "$expected_files") <(installed_files)
module_is_the_program() {  # root, where the program is under it
    local module=$1/libexec/xscreensaver/geocentric
    [ -L "$module" ] && [ "$(readlink -f "$module")" = "$(readlink -f "$1/$2")" ] ||
        { echo "$module: $(ls -l "$module" 2>&1)"; return 1; }
}
check "xscreensaver's module is a link to the program" module_is_the_program "$prefix" games/geocentric
icon_is() {  # file, size
    file "$1" | grep -q "PNG image data, $2 x $2, 8-bit/color RGBA"
}
check "the 256 x 256 icon is a PNG of that size with transparency" \
    icon_is "$prefix/share/icons/hicolor/256x256/apps/$app_id.png" 256
for page in geocentric geocentric-earth; do
    check "the manual page of $page is gzipped without name or time" \
        bash -c "gzip -lv '$prefix/share/man/man6/$page.6.gz' >/dev/null &&
                 ! file '$prefix/share/man/man6/$page.6.gz' | grep -q 'last modified'"
done
quiet_desktop_entry() {
    local said
    said=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1)
    [ -z "$said" ] || { echo "$said"; return 1; }
}
check "desktop-file-validate says nothing" quiet_desktop_entry
quiet_metainfo() {
    local said
    said=$(appstreamcli validate --no-net --no-color "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1)
    # AppStream 1.0 (Debian 13) asks for a homepage, which the project does not have.
    ! grep -E '^[EW]:' <<<"$said" | grep -v 'url-homepage-missing' || { echo "$said"; return 1; }
}
check "appstreamcli validate reports no error or warning" quiet_metainfo
lint_manual_page() {  # PAGE
    local said
    said=$(zcat "$prefix/share/man/man6/$1.6.gz" | groff -man -ww -z 2>&1)
    [ -z "$said" ] || { echo "$said"; return 1; }
}
check "the manual page lints clean" lint_manual_page geocentric
check "and geocentric-earth's" lint_manual_page geocentric-earth
# The installed earth image is NASA's Blue Marble as the installed converter makes it.
earth_is_the_maps() {  # ROOT: where games/ and share/ are
    "$1/games/geocentric-earth" --output "$work/blue-marble.ppm" /usr/share/xplanet/images/earth.jpg &&
        cmp "$work/blue-marble.ppm" "$1/share/games/geocentric/$GEOCENTRIC_EARTH_IMAGE"
}
check "the installed earth image is the converter's Blue Marble" earth_is_the_maps "$prefix"

# ---- The package ---------------------------------------------------------------------------
# The package's one override is for a tag that Debian 12's lintian does not have yet, and calls
# alien.
lintian_quiet() {
    local said status
    said=$(lintian --fail-on error,warning --suppress-tags alien-tag "$deb" 2>&1)
    status=$?
    ((status == 0)) && ! grep -E '^[EW]:' <<<"$said" || { echo "$said"; return 1; }
}
check "lintian reports no error and no warning" lintian_quiet
ordinary_modes() {
    local odd
    odd=$(dpkg-deb -c "$deb" | awk '
        $2 != "root/root" { print; next }
        $1 ~ /^d/ && $1 != "drwxr-xr-x" { print; next }
        $1 ~ /^-/ && $6 ~ /^\.\/usr\/games\// && $1 != "-rwxr-xr-x" { print; next }
        $1 ~ /^-/ && $6 !~ /^\.\/usr\/games\// && $1 != "-rw-r--r--" { print }')
    [ -z "$odd" ] || { echo "$odd"; return 1; }
}
check "everything in it is root's, with ordinary modes" ordinary_modes
check "it depends on freeglut's library" bash -c "dpkg-deb -f '$deb' Depends | grep -q 'libglut3'"

root=$work/root
dpkg-deb -x "$deb" "$root"
# debhelper adds the Debian documents and the lintian override to what the install rules put in.
# shellcheck disable=SC2001 # sed edits every line of the list
check "the package holds the install tree, the copyright file and changelog once each, and the override" \
    diff <({ sed 's|^\./|./usr/|' <<<"$expected_files"
             printf '%s\n' ./usr/share/doc/geocentric/changelog.gz ./usr/share/doc/geocentric/copyright \
                 ./usr/share/lintian/overrides/geocentric; } | sort) \
        <(cd "$root" && find . -type f | sort)
check "the package's xscreensaver module is a link to the program" \
    module_is_the_program "$root/usr" games/geocentric
check "the package's earth image is the converter's Blue Marble" earth_is_the_maps "$root/usr"
check "it suggests xscreensaver and depends on nothing of it" \
    bash -c "dpkg-deb -f '$deb' Suggests | grep -qw xscreensaver &&
             ! dpkg-deb -f '$deb' Depends | grep -q xscreensaver"
check "its changelog is gzipped without name or time" \
    bash -c "! file '$root/usr/share/doc/geocentric/changelog.gz' | grep -q 'last modified'"

# ---- The menu entry -----------------------------------------------------------------------
entry=$(ls "$root"/usr/share/applications/*.desktop)
entry_field() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(entry_field Exec)
path=$(entry_field Path)
check "the menu entry names the installed program and its images" \
    test "$exec_line" = /usr/games/geocentric -a "$path" = /usr/share/games/geocentric

start_xvfb || exit 1
program=$root$exec_line
# start_in FOLDER OUTPUTS: the extracted program started in FOLDER, its output in OUTPUTS/out and
# OUTPUTS/err.
start_in() {
    (cd "$1" && exec "$program" >"$2/out" 2>"$2/err") &
    pid=$!
    find_window
}
check "the menu entry's command opens the window" start_in "$root$path" "$work"

pixel_at() { window_pixel "$@"; }
check "the globe wears the earth image" eventually globe_is_textured
# The backdrop stands still and the box turns, so the corners change from moment to moment only
# where the box shows through.
far=$((GEOCENTRIC_WINDOW_SIZE - 11))
# shellcheck disable=SC2086 # a corner is two words, X and Y
corners() { for corner in "10 10" "$far 10" "10 $far" "$far $far"; do pixel_at $corner; done; }
box_turns_at_the_corners() {
    local before
    before=$(corners)
    sleep 0.5
    [ "$(corners)" != "$before" ]
}
check "the star box turns at the corners" eventually box_turns_at_the_corners
check "nothing on standard error" test ! -s "$work/err"
check "still running" kill -0 "$pid"

# ---- At home on the desktop ----------------------------------------------------------------
class_is_the_entrys() {
    local said
    said=$(timeout 10 xprop -id "$window" WM_CLASS)
    [ "$said" = "WM_CLASS(STRING) = \"geocentric\", \"$(entry_field StartupWMClass)\"" ] ||
        { echo "$said; StartupWMClass=$(entry_field StartupWMClass)"; return 1; }
}
check "the window's class is the one the menu entry names" class_is_the_entrys
# _NET_WM_ICON holds, for each size, its width, its height and its pixels as ARGB cardinals.
icon_centre_matches_the_png() {
    local png=$root/usr/share/icons/hicolor/256x256/apps/$app_id.png shown expected
    # shellcheck disable=SC2020 # commas and equals signs alike become line ends
    shown=$(timeout 10 xprop -notype -id "$window" 32c _NET_WM_ICON | tr -d ' ' | tr ',=' '\n\n' |
        awk 'NR > 1 { v[n++] = $1 } END {
            for (i = 0; i < n; i += 2 + v[i] * v[i + 1])
                if (v[i] == 256 && v[i + 1] == 256) { printf "%08x\n", v[i + 2 + 128 * 256 + 128]; exit }
        }')
    expected=$(convert "$png" -crop 1x1+128+128 -depth 8 rgba:- | od -An -tu1 |
        awk '{ printf "%02x%02x%02x%02x\n", $4, $1, $2, $3 }')
    [ -n "$shown" ] && [ "$shown" = "$expected" ] || { echo "icon: ${shown:-no 256 x 256}, PNG: $expected"; return 1; }
}
check "the window's icon holds 256 x 256 pixels, the PNG icon's at the centre" icon_centre_matches_the_png
stop

# ---- The installed command from any folder -------------------------------------------------
empty=$work/empty
mkdir "$empty"
check "started in an empty folder, it opens its window" start_in "$empty" "$empty"
check "and shows the installed images" eventually globe_is_textured
says_once_where_they_are() {
    [ "$(cat "$empty/err")" = "geocentric: no images in $empty, showing the ones in $root$path" ] ||
        { cat "$empty/err"; return 1; }
}
check "saying once, on standard error, which folder it reads" says_once_where_they_are
stop

# A folder deleted before the start holds no images either.
gone=$work/gone
mkdir "$gone"
start_in_a_deleted_folder() {
    (cd "$gone" && rmdir "$gone" && exec "$program" >"$work/gone.out" 2>"$work/gone.err") &
    pid=$!
    find_window
}
check "started in a folder already deleted, it opens its window" start_in_a_deleted_folder
check "and shows the installed images" eventually globe_is_textured
says_the_folder_is_gone() {
    [ "$(cat "$work/gone.err")" = "geocentric: no images in $gone (deleted), showing the ones in $root$path" ] ||
        { cat "$work/gone.err"; return 1; }
}
check "saying so, once" says_the_folder_is_gone
stop

only_space=$work/only_space
mkdir "$only_space"
solid_ppm "$only_space/$GEOCENTRIC_SPACE_IMAGE" 0 153 0
check "started in a folder with only $GEOCENTRIC_SPACE_IMAGE, it opens its window" start_in "$only_space" "$only_space"
# Without the earth and star images every layer shows the space image, the one loaded last: the
# globe's shaded edge a fifth of it plus the halo's 10.
globe_shows_the_space_image() {
    local r g b
    read -r r g b <<<"$(window_pixel "$(globe_left_edge)" $((GEOCENTRIC_WINDOW_SIZE / 2)))"
    [ -n "$b" ] && near "$r" 10 && near "$g" 41 && near "$b" 10
}
check "the globe falls back to the space image, as ever" eventually globe_shows_the_space_image
only_the_missing_files() {
    eventually grep -q . "$only_space/err" || return 1
    ! grep -vxF -e "$GEOCENTRIC_EARTH_IMAGE: No such file or directory" \
        -e "$GEOCENTRIC_STAR_IMAGE: No such file or directory" "$only_space/err"
}
check "the missing files' messages, and nothing else, on standard error" only_the_missing_files
stop

# An X server that asks for a cookie, named by a relative XAUTHORITY: the program moves to its
# images' folder only once the display is open.
stop_xvfb
cookie=$(mcookie)
xauth -q -f "$work/server-cookies" add :0 . "$cookie" 2>/dev/null
start_xvfb -auth "$work/server-cookies" || exit 1
cookies=$work/cookies
mkdir "$cookies"
xauth -q -f "$cookies/.Xauthority" add "$DISPLAY" . "$cookie" 2>/dev/null
export XAUTHORITY=$cookies/.Xauthority  # for the test's own X clients
start_with_relative_cookies() {
    (cd "$cookies" && XAUTHORITY=.Xauthority exec "$program" >"$cookies/out" 2>"$cookies/err") &
    pid=$!
    find_window
}
check "with a relative XAUTHORITY and no images, it opens its window" start_with_relative_cookies
check "and shows the installed images" eventually globe_is_textured
check "saying once where they are, and nothing else" \
    test "$(cat "$cookies/err")" = "geocentric: no images in $cookies, showing the ones in $root$path"
stop

finish_checks
