#!/usr/bin/env bash
# Checks the Windows zip: what it holds, that geocentric.exe needs only Windows' own libraries,
# and that, unpacked into a folder of its own and started there under Wine, it shows the scene.
# Usage: windows_zip_test.sh ZIP BUILD_FOLDER (the cross build, for the scene's facts)
set -uo pipefail
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
source "$here/support/checks.sh"
source "$2/scene_facts.sh"

(cd "$work" && cmake -E tar xf "$zip")
folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
contents() { (cd "$folder" && ls | sort); }
check "the zip holds the program, its three images, README.txt and LICENSE.txt" \
    diff <(printf '%s\n' LICENSE.txt README.txt geocentric.exe "$GEOCENTRIC_EARTH_IMAGE" \
        "$GEOCENTRIC_SPACE_IMAGE" "$GEOCENTRIC_STAR_IMAGE" | sort) <(contents)
check "README.txt has Windows line ends" grep -q $'\r$' "$folder/README.txt"
# What ships with every Windows: the OpenGL and GLU of the system and its core libraries.
only_system_libraries() {
    local foreign
    foreign=$(x86_64-w64-mingw32-objdump -p "$folder/geocentric.exe" | sed -n 's/.*DLL Name: //p' |
        grep -viE '^(opengl32|glu32|kernel32|user32|gdi32|advapi32|winmm|msvcrt)\.dll$')
    [ -z "$foreign" ] || { echo "also needs: $foreign"; return 1; }
}
check "geocentric.exe needs only Windows' own libraries" only_system_libraries
check "geocentric.exe is a window program, which opens no console" \
    bash -c "x86_64-w64-mingw32-objdump -p '$folder/geocentric.exe' | grep -q 'Subsystem.*(Windows GUI)'"
# freeglut gives its windows the icon named GLUT_ICON; Explorer shows the program's only icon.
icon_is_glut_icon_in_four_sizes() {
    local groups sizes
    groups=$(wrestool -l --type=group_icon "$folder/geocentric.exe")
    wrestool -x --type=group_icon "$folder/geocentric.exe" -o "$work/icon.ico" 2>/dev/null
    sizes=$(icotool -l "$work/icon.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
    grep -qF -- "--name='GLUT_ICON'" <<<"$groups" && [ "$(wc -l <<<"$groups")" -eq 1 ] &&
        [ "$sizes" = "16 32 48 256 " ] || { echo "icon groups: $groups; sizes: $sizes"; return 1; }
}
check "geocentric.exe's one icon is GLUT_ICON, at 16, 32, 48 and 256 pixels" icon_is_glut_icon_in_four_sizes
version_resource_is_the_projects() {
    local strings
    strings=$(wrestool -x --raw --type=version "$folder/geocentric.exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -c '[:print:]' '\n')
    grep -qx "$GEOCENTRIC_VERSION" <<<"$strings" && grep -qx "geocentric.exe" <<<"$strings" &&
        grep -q "MIT licence" <<<"$strings" || { echo "version strings: $(grep -v '^$' <<<"$strings" | tr '\n' ' ')"; return 1; }
}
check "geocentric.exe's version details carry version $GEOCENTRIC_VERSION and the licence" \
    version_resource_is_the_projects
check "geocentric.exe carries a manifest that runs it as the invoker" \
    bash -c "wrestool -x --raw --type=24 '$folder/geocentric.exe' | grep -q 'level=\"asInvoker\"'"

start_xvfb || exit 1
(cd "$folder" && exec "$here/../scripts/wine.sh" ./geocentric.exe >"$work/out" 2>"$work/err") &
pid=$!
check "started in the unpacked folder, it opens its window" find_window 30
check "the globe wears the earth image from the folder" eventually globe_is_textured
no_message_about_images() { ! grep -q 'ppm' "$work/err"; }
check "no message about its images" no_message_about_images
stop

# Started from another folder, it shows the images beside it, wherever that is: in a folder named
# outside the ANSI code page, and in one whose path is longer than 260 characters.
elsewhere=$work/elsewhere
mkdir "$elsewhere"
long=$work
while [ "${#long}" -lt 280 ]; do long=$long/a-folder-to-make-the-path-long; done
for place in "$work/星空 folder" "$long/geocentric"; do
    mkdir -p "$place"
    cp "$folder"/* "$place"
    # Wine reads Unix file names in the locale's encoding, and these are UTF-8, whatever locale
    # (or none, as in a minimal system) the test command inherits.
    (cd "$elsewhere" && LC_ALL=C.UTF-8 exec "$here/../scripts/wine.sh" "$place/geocentric.exe" \
        >"$work/out" 2>"$work/err") &
    pid=$!
    check "started from another folder, the program in ${place: -24} opens its window" find_window 30
    check "and shows the images beside it" eventually globe_is_textured
    check "saying, in UTF-8, where they are" grep -qF "$(basename "$place")" "$work/err"
    stop
done

finish_checks
