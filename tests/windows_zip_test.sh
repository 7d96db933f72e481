#!/usr/bin/env bash
# Checks the Windows zip: what it holds, that geocentric.exe and geocentric.scr need only Windows'
# own libraries and carry their resources, and that, unpacked into a folder of its own, the
# program started there under Wine shows the scene, and the screen saver started anywhere shows
# the images beside it.
# Usage: windows_zip_test.sh ZIP BUILD_FOLDER (the cross build, for the scene's facts)
set -uo pipefail
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
source "$here/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$here/support/checks.sh"
# shellcheck source=/dev/null
source "$2/scene_facts.sh"

(cd "$work" && cmake -E tar xf "$zip")
folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
contents() { (cd "$folder" && ls | sort); }
check "the zip holds the program, the screen saver, their images and the night, README.txt and LICENSE.txt" \
    diff <(printf '%s\n' LICENSE.txt README.txt geocentric.exe geocentric.scr geocentric-earth.exe "$GEOCENTRIC_EARTH_IMAGE" \
        "$GEOCENTRIC_SPACE_IMAGE" "$GEOCENTRIC_STAR_IMAGE" "$GEOCENTRIC_NIGHT_IMAGE" | sort) <(contents)
check "README.txt has Windows line ends" grep -q $'\r$' "$folder/README.txt"
# What ships with every Windows: the OpenGL and GLU of the system, its core libraries, and COM
# with the Imaging Component, which geocentric-earth.exe decodes maps with.
only_system_libraries() {  # PROGRAM
    local foreign
    foreign=$(x86_64-w64-mingw32-objdump -p "$folder/$1" | sed -n 's/.*DLL Name: //p' |
        grep -viE '^(opengl32|glu32|kernel32|user32|gdi32|advapi32|winmm|msvcrt|ole32|windowscodecs)\.dll$')
    [ -z "$foreign" ] || { echo "also needs: $foreign"; return 1; }
}
# freeglut gives its windows the icon named GLUT_ICON; Explorer shows the program's only icon.
icon_is_glut_icon_in_four_sizes() {  # PROGRAM
    local groups sizes
    groups=$(wrestool -l --type=group_icon "$folder/$1")
    wrestool -x --type=group_icon "$folder/$1" -o "$work/icon.ico" 2>/dev/null
    sizes=$(icotool -l "$work/icon.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
    grep -qF -- "--name='GLUT_ICON'" <<<"$groups" && [ "$(wc -l <<<"$groups")" -eq 1 ] &&
        [ "$sizes" = "16 32 48 256 " ] || { echo "icon groups: $groups; sizes: $sizes"; return 1; }
}
version_resource_is_the_projects() {  # PROGRAM
    local strings
    strings=$(wrestool -x --raw --type=version "$folder/$1" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -c '[:print:]' '\n')
    grep -qx "$GEOCENTRIC_VERSION" <<<"$strings" && grep -qx "$1" <<<"$strings" &&
        grep -q "MIT licence" <<<"$strings" || { echo "version strings: $(grep -v '^$' <<<"$strings" | tr '\n' ' ')"; return 1; }
}
# String 1 is the name Windows' list of screen savers shows.
named_geocentric() {  # PROGRAM
    wrestool -x --raw --type=string --name=1 "$folder/$1" | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
        tr -c '[:print:]' '\n' | grep -qx geocentric
}
for program in geocentric.exe geocentric.scr; do
    check "$program needs only Windows' own libraries" only_system_libraries "$program"
    check "$program is a window program, which opens no console" \
        bash -c "x86_64-w64-mingw32-objdump -p '$folder/$program' | grep -q 'Subsystem.*(Windows GUI)'"
    check "$program's one icon is GLUT_ICON, at 16, 32, 48 and 256 pixels" \
        icon_is_glut_icon_in_four_sizes "$program"
    check "$program's version details carry its name, version $GEOCENTRIC_VERSION and the licence" \
        version_resource_is_the_projects "$program"
    check "$program carries a manifest that runs it as the invoker" \
        bash -c "wrestool -x --raw --type=24 '$folder/$program' | grep -q 'level=\"asInvoker\"'"
    check "$program names itself geocentric" named_geocentric "$program"
done
check "geocentric-earth.exe needs only Windows' own libraries" only_system_libraries geocentric-earth.exe
check "and is a console program, for a terminal" \
    bash -c "x86_64-w64-mingw32-objdump -p '$folder/geocentric-earth.exe' | grep -q 'Subsystem.*(Windows CUI)'"
# From NASA's map it makes the zip's own globe: Linux's converter made that, and Windows' maths
# library may round a sample of the projection the other way, a code at most.
converts_the_blue_marble() {
    cp /usr/share/xplanet/images/earth.jpg "$work/blue-marble.jpg"
    (cd "$work" && "$here/../scripts/wine.sh" "$folder/geocentric-earth.exe" --output blue-marble.ppm \
        blue-marble.jpg) >/dev/null 2>&1 || { echo "it failed"; return 1; }
    local differing
    differing=$(compare -metric PAE "$work/blue-marble.ppm" "$folder/$GEOCENTRIC_EARTH_IMAGE" null: 2>&1 | sed 's/ .*//')
    echo "largest difference: $differing of 65535"
    ((${differing%.*} <= 257))
}
check "geocentric-earth.exe makes the zip's globe from NASA's map" converts_the_blue_marble

# Every kind of map Linux's decoders take, which the Imaging Component hands over in formats of
# their own: each gives the globe that the same pixels give as a PPM, which the program reads
# itself.
maps=$work/maps
mkdir "$maps"
perl -e 'print "P6\n360 180\n255\n"; for my $y (0 .. 179) { for my $x (0 .. 359) {
    print pack("C3", 20 * int($x / 30) + 15, 60 * int($y / 45) + 10, 255 - 20 * int($x / 30)) } }' >"$maps/colour.ppm"
convert "$maps/colour.ppm" -colorspace Gray -type TrueColor "$maps/grey.ppm"
convert "$maps/colour.ppm" -threshold 50% -type TrueColor "$maps/mono.ppm"
convert "$maps/colour.ppm" png8:"$maps/palette.png"
convert "$maps/colour.ppm" -depth 16 png48:"$maps/deep.png"
convert "$maps/grey.ppm" -type Grayscale "$maps/grey.png"
convert "$maps/mono.ppm" -type Bilevel "$maps/mono.png"
convert "$maps/grey.ppm" -type Grayscale -quality 100 "$maps/grey.jpg"
convert "$maps/colour.ppm" -colorspace CMYK -quality 100 -sampling-factor 1x1 "$maps/cmyk.jpg"
windows_disc() {  # MAP OUTPUT
    (cd "$maps" && "$here/../scripts/wine.sh" "$folder/geocentric-earth.exe" --size 64 --output "$2" "$1") \
        >/dev/null 2>"$work/err" || { echo "it failed: $(cat "$work/err")"; return 1; }
}
same_disc_as() {  # PPM MAP LARGEST_DIFFERENCE
    { [ -s "$maps/from-$1" ] || windows_disc "$1" "from-$1"; } && windows_disc "$2" "from-$2" || return 1
    local differing
    differing=$(compare -metric PAE "$maps/from-$1" "$maps/from-$2" null: 2>&1 | sed 's/ .*//')
    ((${differing%.*} <= $3)) || { echo "they differ by $differing of 65535"; return 1; }
}
# JPEG's loss: a code for grey, three for CMYK.
for kind in "palette.png:colour.ppm:0" "deep.png:colour.ppm:0" "grey.png:grey.ppm:0" \
    "mono.png:mono.ppm:0" "grey.jpg:grey.ppm:257" "cmyk.jpg:colour.ppm:771"; do
    IFS=: read -r map ppm largest <<<"$kind"
    check "geocentric-earth.exe takes $map: the globe of its pixels" same_disc_as "$ppm" "$map" "$largest"
done

start_xvfb || exit 1
(cd "$folder" && exec "$here/../scripts/wine.sh" ./geocentric.exe >"$work/out" 2>"$work/err") &
pid=$!
check "started in the unpacked folder, it opens its window" find_window 30
check "the globe wears the earth image from the folder" eventually globe_is_textured
no_message_about_images() { ! grep -q 'ppm' "$work/err"; }
check "no message about its images" no_message_about_images
stop

# The saver's settings as a new user has them, none: the images beside it as they are.
"$here/../scripts/wine.sh" reg delete 'HKCU\Software\geocentric' /f >/dev/null 2>&1
(cd "$work" && exec "$here/../scripts/wine.sh" "$folder/geocentric.scr" /s >"$work/out" 2>"$work/err") &
pid=$!
read -r screen_width screen_height <<<"$(xvfb_screen | awk -Fx '{ print $1, $2 }')"
check "the unpacked screen saver, started elsewhere, opens its window" find_window 30
check "and shows the images beside it" eventually globe_is_textured screen_pixel \
    $((screen_width / 2)) $((screen_height / 2)) $(($(globe_radius) * screen_height / GEOCENTRIC_WINDOW_SIZE))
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
    # freeglut names the program in its own lines (under Wine it always has one, about DISPLAY).
    check "and freeglut's own lines name the program in UTF-8 too" \
        bash -c "grep '^freeglut (' '$work/err' | grep -qF '$(basename "$place")'"
    stop
done

finish_checks
