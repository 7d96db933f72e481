#!/usr/bin/env bash
# geocentric-earth as a user runs it, one part per run:
#   formats  one map as JPEG, PNG and PPM (8 and 16 bits) gives one globe; a map that is not 2:1
#            is stretched with a warning; every bad map and bad option is refused with one line
#            and leaves the folder as it was
#   output   --output names a file (replaced whole, after fsync, through symlinks, keeping its
#            mode, stale partial files of its own removed), standard output, a device or a FIFO
#            (written into, never replaced); a folder, a socket and a block device are refused
#   crafted  a JPEG whose data is corrupt is refused with the decoder's warning; maps that claim
#            more than a map may cost are refused at once, within a memory limit they would
#            exceed, saying what they claim and the bound; CMYK JPEGs are taken, and a JPEG's Exif
#            orientation turns it upright
#   large    a 21600 x 10800 JPEG, NASA's largest single-file map, converts within 1.5 GB, shows
#            its progress on a terminal, and is refused, folder untouched, where the memory left
#            cannot hold it
# Usage: earth_converter_test.sh PART CONVERTER BUILD_FOLDER SANITIZED
set -uo pipefail
part=$1
converter=$(realpath "$2")
sanitized=$4
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=/dev/null
source "$3/scene_facts.sh"
# shellcheck source=support/checks.sh
source "$(dirname "$0")/support/checks.sh"
earth=$GEOCENTRIC_EARTH_IMAGE

# The folder's names and contents, to see that a refused run left it as it was.
# Only regular files are read: a device or a FIFO could give bytes for ever.
folder_state() {
    (cd "$1" && find . -type f -print0 | sort -z | xargs -0r sha256sum && find . -printf '%y %m %p\n' | sort)
}

# Whether every name given is there, as a file or a symlink.
all_there() {
    local name
    for name; do [ -e "$name" ] || [ -L "$name" ] || return 1; done
}

# refused FOLDER STATUS LINE_PATTERN COMMAND...: run in FOLDER, the command exits with STATUS,
# writes one line to standard error matching the extended pattern (whole) and nothing else, and
# leaves the folder as it was.
refused() {
    local folder=$1 status=$2 pattern=$3 before got said
    shift 3
    before=$(folder_state "$folder")
    (cd "$folder" && "$@" >"$work/out" 2>"$work/err")
    got=$?
    said=$(cat "$work/err")
    ((got == status)) || { echo "exit status $got, not $status: $said"; return 1; }
    [[ "$said" =~ ^${pattern}$ ]] || { echo "it said: $(cat -A "$work/err")"; return 1; }
    [ ! -s "$work/out" ] || { echo "standard output: $(cat "$work/out")"; return 1; }
    [ "$(folder_state "$folder")" = "$before" ] || { echo "the folder changed"; return 1; }
}

# A map of plain patches in an 8-bit PPM: 360 x 180, a colour for each 30 degrees of longitude
# and 45 of latitude.
patch_map() {
    perl -e 'print "P6\n360 180\n255\n";
        for my $y (0 .. 179) { for my $x (0 .. 359) {
            my ($i, $j) = (int($x / 30), int($y / 45));
            print pack("C3", 20 * $i + 15, 60 * $j + 10, 255 - 20 * $i) } }' >"$1"
}

part_formats() {
    local maps=$work/maps folder=$work/folder
    mkdir "$maps" "$folder"
    patch_map "$maps/world.ppm"
    convert "$maps/world.ppm" "$maps/world.png"
    convert "$maps/world.ppm" -depth 16 "$maps/world16.ppm"
    convert "$maps/world.ppm" -depth 16 "$maps/world16.png"
    convert "$maps/world.ppm" -quality 100 -sampling-factor 1x1 "$maps/world.jpg"
    check "a PPM map becomes the earth image in the current folder" \
        bash -c "cd '$folder' && '$converter' '$maps/world.ppm' && test -s '$earth'"
    local face="# centre $GEOCENTRIC_FACING_LONGITUDE,$GEOCENTRIC_FACING_LATITUDE"
    check "it is a raw PPM of 1024 x 1024 that names its face" \
        test "$(head -n 4 "$folder/$earth")" = "P6"$'\n'"$face"$'\n1024 1024\n255'
    check "and no other file is left" test "$(ls -A "$folder")" = "$earth"
    local format
    for format in png world16.ppm world16.png; do
        local map=$maps/world.$format
        [[ "$format" == *.* ]] && map=$maps/$format
        "$converter" --output "$work/from-$format.ppm" "$map"
        check "the map as $format gives the same bytes" cmp "$folder/$earth" "$work/from-$format.ppm"
    done
    "$converter" --output "$work/from-jpeg.ppm" "$maps/world.jpg"
    # A JPEG is lossy, at quality 100 by a little.
    check "the map as JPEG gives the same disc within 3/255" \
        same_disc_within_jpeg "$folder/$earth" "$work/from-jpeg.ppm"

    check "--size and --centre are taken" "$converter" --size 64 --centre -75.5,40 \
        --output "$work/small.ppm" "$maps/world.ppm"
    check "--size sets the side, and the header names --centre's face" \
        test "$(head -n 4 "$work/small.ppm")" = $'P6\n# centre -75.5,40\n64 64\n255'
    "$converter" --size 64 --output "$work/small-default.ppm" "$maps/world.ppm"
    check "another place faces the viewer with --centre" bash -c "! cmp -s '$work/small.ppm' '$work/small-default.ppm'"

    convert "$maps/world.ppm" -resize 360x360\! "$maps/square.png"
    "$converter" --output "$work/square.ppm" "$maps/square.png" 2>"$work/err"
    check "a map that is not 2:1 is stretched, saying what was assumed" grep -qxF \
        "geocentric-earth: $maps/square.png is 360 x 360, not twice as wide as high: taking it to span longitudes -180 to 180 across and latitudes 90 to -90 down, stretched" \
        "$work/err"
    check "and still becomes an image" test -s "$work/square.ppm"

    # Bad maps: each refused with status 1 and one line naming it.
    : >"$maps/empty.jpg"
    echo "a list of places" >"$maps/places.jpg"
    local kind
    for kind in jpg png ppm; do
        head -c $(($(stat -c %s "$maps/world.$kind") / 2)) "$maps/world.$kind" >"$maps/cut.$kind"
    done
    mkdir "$maps/folder.jpg"
    local bad reason
    for bad in "empty.jpg:empty" "places.jpg:not a JPEG, PNG or raw PPM image" \
        "cut.jpg:cut short: the file ends before its image does" \
        "cut.png:cut short: the file ends before its image does" \
        "cut.ppm:cut short: the file ends before its image does" \
        "folder.jpg:not a file but a folder, a device or a pipe" \
        "missing.jpg:No such file or directory"; do
        reason=${bad#*:}
        check "${bad%%:*} is refused, the folder untouched" \
            refused "$folder" 1 "geocentric-earth: $maps/${bad%%:*}: $reason" "$converter" "$maps/${bad%%:*}"
    done
    local centre
    for centre in 181,0 0,-91 20 20,10,5 east,north "" 1e400,0 nan,0; do
        check "--centre '$centre' is refused with status 2, the folder untouched" \
            refused "$folder" 2 "geocentric-earth: --centre takes LON,LAT.*"$'\n'"Try 'geocentric-earth --help'\." \
            "$converter" --centre "$centre" "$maps/world.ppm"
    done
    local size
    for size in 15 8193 1e3 0x400 -64 64.0 " 64" ""; do
        check "--size '$size' is refused" refused "$folder" 2 \
            "geocentric-earth: --size takes a whole number from 16 to 8192, not '$size'"$'\n'"Try .*" \
            "$converter" --size "$size" "$maps/world.ppm"
    done
    check "-h prints the usage, as --help does" \
        bash -c "test \"\$('$converter' -h)\" = \"\$('$converter' --help)\""
    cp "$maps/world.ppm" "$work/-world.ppm"
    check "after --, a map whose name starts with a dash is a map" \
        bash -c "cd '$work' && '$converter' --output from-dash.ppm -- -world.ppm && test -s from-dash.ppm"
    check "and -- alone is no map" refused "$folder" 2 \
        "geocentric-earth: which map\? Name a JPEG, PNG or PPM file"$'\n'"Try .*" "$converter" --
    check "an option it does not know is refused" refused "$folder" 2 \
        "geocentric-earth: no option --frobnicate"$'\n'"Try .*" "$converter" --frobnicate "$maps/world.ppm"
    check "an output folder that is not there is refused, saying so" refused "$folder" 1 \
        "geocentric-earth: $work/nowhere/$earth: No such file or directory" \
        "$converter" --output "$work/nowhere/$earth" "$maps/world.ppm"
}

# synced_renamed_synced STRACE_LOG: the calls that reach the disk were an fsync, a rename and an
# fsync, in that order.
synced_renamed_synced() {
    local calls
    calls=$(grep -oE '^[0-9]+ +(fsync|rename[a-z0-9]*)\(' "$1" | sed -E 's/^[0-9]+ +//; s/\(//' | paste -sd' ')
    [[ "$calls" =~ ^fsync\ rename[a-z0-9]*\ fsync$ ]] || { echo "the calls: $calls"; cat "$1"; return 1; }
}

part_output() {
    local maps=$work/maps out=$work/out-folder expected=$work/expected.ppm
    mkdir "$maps" "$out"
    patch_map "$maps/world.ppm"
    local convert=("$converter" --size 32 "$maps/world.ppm")
    "${convert[@]}" --output "$expected"

    # A file is written beside the one it replaces, synced, and renamed over it; then the folder
    # is synced, so that a crash leaves the old image or the new.
    echo "an old image" >"$out/earth.ppm"
    # Where nothing may trace (a build's sandbox that forbids it), the calls go unseen.
    if strace -o /dev/null true 2>/dev/null; then
        strace -f -e trace=fsync,rename,renameat,renameat2 -o "$work/calls" \
            "${convert[@]}" --output "$out/earth.ppm"
        check "written to a partial file that is synced, renamed over it, then the folder synced" \
            synced_renamed_synced "$work/calls"
        check "whose name is the output's own: .NAME.PID.partial" \
            grep -qE 'rename[a-z0-9]*\(.*"[^"]*/\.earth\.ppm\.[0-9]+\.partial", .*"[^"]*/earth\.ppm"' "$work/calls"
    else
        echo "(strace cannot trace here: the calls that reach the disk are not checked)"
        "${convert[@]}" --output "$out/earth.ppm"
    fi
    check "a file is replaced by the new image" cmp "$expected" "$out/earth.ppm"
    check "and nothing else is left in the folder" test "$(ls -A "$out")" = earth.ppm

    local mode
    for mode in 444 640 755; do
        echo old >"$out/mode-$mode.ppm"
        chmod "$mode" "$out/mode-$mode.ppm"
        "${convert[@]}" --output "$out/mode-$mode.ppm"
        check "a file of mode $mode is replaced by the image, mode $mode still" \
            test "$(stat -c %a "$out/mode-$mode.ppm")" = "$mode" -a "$(cmp "$expected" "$out/mode-$mode.ppm" && echo same)" = same
    done

    echo old >"$out/target.ppm"
    ln -s target.ppm "$out/link.ppm"
    "${convert[@]}" --output "$out/link.ppm"
    check "through a symlink, the file it names gets the image" cmp "$expected" "$out/target.ppm"
    check "and the symlink stays one" test "$(readlink "$out/link.ppm")" = target.ppm
    ln -s "$out/new/../made.ppm" "$work/dangling.ppm"
    mkdir "$out/new"
    "${convert[@]}" --output "$work/dangling.ppm"
    check "a symlink to a file not there yet makes that file" cmp "$expected" "$out/made.ppm"

    # Partial files left by killed runs: those whose process has gone are removed, any other
    # file is left as it was.
    local stale=$out/.earth.ppm.2147483646.partial running=$out/.earth.ppm.$$.partial
    local others=("$out/.earth.ppm.x.partial" "$out/.other.ppm.2147483646.partial" "$out/earth.ppm.2147483646.partial")
    touch "$stale" "$running" "${others[@]}"
    ln -s "$expected" "$out/.earth.ppm.2147483645.partial"
    "${convert[@]}" --output "$out/earth.ppm"
    check "a partial file whose run has ended is removed by the next run" test ! -e "$stale"
    check "one of a run still going is left" test -e "$running"
    check "and files of other names, and a symlink, are left" \
        all_there "${others[@]}" "$out/.earth.ppm.2147483645.partial"

    check "--output - writes the image to standard output" \
        bash -c "'${convert[0]}' --size 32 --output - '$maps/world.ppm' | cmp - '$expected'"
    check "and says when standard output will not take it" refused "$out" 1 \
        "geocentric-earth: standard output: No space left on device" \
        bash -c "exec '${convert[0]}' --size 32 --output - '$maps/world.ppm' >/dev/full"

    # Things other than files, in a folder of their own that the refusals leave as it was.
    local things=$work/things
    mkdir "$things"
    mkfifo "$things/fifo"
    cat "$things/fifo" >"$work/from-fifo" &
    local reader=$!
    "${convert[@]}" --output "$things/fifo"
    # Should the FIFO have been replaced, its reader would wait for ever.
    [ -p "$things/fifo" ] || kill "$reader"
    wait "$reader"
    check "a FIFO's reader gets the image" cmp "$expected" "$work/from-fifo"
    check "and the FIFO stays one" test -p "$things/fifo"

    # Scratch device nodes of the kinds of /dev/null, /dev/full and a disk, made here: as root.
    if mknod "$things/null" c 1 3 2>/dev/null && echo x >"$things/null" && mknod "$things/full" c 1 7 &&
        mknod "$things/disk" b 7 250; then
        "${convert[@]}" --output "$things/null"
        check "a character device is written into and stays one" test -c "$things/null"
        check "one that takes nothing is reported, and stays as it was" refused "$things" 1 \
            "geocentric-earth: $things/full: No space left on device" "${convert[@]}" --output "$things/full"
        check "a block device is refused, as it was" refused "$things" 1 \
            "geocentric-earth: $things/disk: a block device, which the image is never written over: name a file, a FIFO or a character device" \
            "${convert[@]}" --output "$things/disk"
    else
        echo "(device nodes cannot be made here: the device cases are left out)"
    fi
    perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die' "$things/socket"
    mkdir "$things/folder"
    local thing
    for thing in socket folder; do
        check "a $thing is refused, at once and as it was" refused "$things" 1 \
            "geocentric-earth: $things/$thing: a $thing, which the image is never written over: name a file, a FIFO or a character device" \
            "$converter" --output "$things/$thing" "$work/no-map-needed-to-refuse.jpg"
    done
}

# claim IN OUT WIDTH HEIGHT: the JPEG or PNG IN with the size in its header changed (and the
# header's check sum for a PNG), its data as it was.
claim() {
    perl -MCompress::Zlib -e 'my ($in, $out, $w, $h) = @ARGV;
        open my $f, "<:raw", $in or die; local $/; my $d = <$f>;
        if ($d =~ /^\xFF\xD8/) {
            $d =~ /\xFF[\xC0-\xC2]/g or die "no frame"; substr($d, pos($d) + 3, 4) = pack("nn", $h, $w);
        } else {
            substr($d, 16, 8) = pack("NN", $w, $h);
            substr($d, 29, 4) = pack("N", crc32(substr($d, 12, 17)));
        }
        open my $o, ">:raw", $out or die; print $o $d' "$@"
}

# pad_scan IN OUT BYTES: the JPEG with as many zero bytes at the start of its first scan's data,
# so that the file's data could hold more pixels than it has.
pad_scan() {
    perl -e 'my ($in, $out, $n) = @ARGV; open my $f, "<:raw", $in or die; local $/; my $d = <$f>;
        $d =~ /\xFF\xDA/g or die "no scan"; my $at = pos($d) + unpack("n", substr($d, pos($d), 2));
        substr($d, $at, 0) = "\0" x $n; open my $o, ">:raw", $out or die; print $o $d' "$@"
}

# with_orientation IN OUT N ORDER: the JPEG with an Exif segment after its start that says
# orientation N, in byte order MM (big-endian) or II.
with_orientation() {
    perl -e 'my ($in, $out, $n, $order) = @ARGV; open my $f, "<:raw", $in or die; local $/; my $d = <$f>;
        my ($s, $l) = $order eq "MM" ? ("n", "N") : ("v", "V");
        my $tiff = $order . pack($s, 42) . pack($l, 8) . pack($s, 1) .
            pack($s, 0x0112) . pack($s, 3) . pack($l, 1) . pack($s, $n) . pack($s, 0) . pack($l, 0);
        my $body = "Exif\0\0" . $tiff;
        substr($d, 2, 0) = "\xFF\xE1" . pack("n", length($body) + 2) . $body;
        open my $o, ">:raw", $out or die; print $o $d' "$@"
}

# same_disc_within_jpeg A B: the two earth images differ by no more than 3/255, a JPEG's loss.
same_disc_within_jpeg() {
    local differing
    [ -s "$2" ] || { echo "no image was made"; return 1; }
    differing=$(compare -metric PAE "$1" "$2" null: 2>&1 | sed 's/ .*//')
    [ "${differing%.*}" -le $((3 * 257)) ] || { echo "they differ by $differing of 65535"; return 1; }
}

part_crafted() {
    local maps=$work/maps folder=$work/folder
    mkdir "$maps" "$folder"
    convert -size 720x360 -seed 7 plasma: "$maps/world.ppm"
    cjpeg -quality 90 -restart 1 "$maps/world.ppm" >"$maps/world.jpg"
    local size
    size=$(stat -c %s "$maps/world.jpg")
    # A third cut from the middle, the end still there; a quarter zeroed in the middle.
    { head -c $((size / 3)) "$maps/world.jpg" && tail -c +$((2 * size / 3)) "$maps/world.jpg"; } >"$maps/holed.jpg"
    cp "$maps/world.jpg" "$maps/zeroed.jpg"
    dd if=/dev/zero of="$maps/zeroed.jpg" bs=1 seek=$((size / 2)) count=$((size / 4)) conv=notrunc status=none
    local broken
    for broken in holed zeroed; do
        check "a JPEG $broken in its data is refused with the decoder's warning, the folder untouched" \
            refused "$folder" 1 "geocentric-earth: $maps/$broken.jpg: a broken image \(Corrupt JPEG data: .*\)" \
            "$converter" "$maps/$broken.jpg"
    done

    # Maps that claim far more than they hold, each under a limit of memory that decoding what
    # they claim would pass (the sanitizers cannot start within one).
    local small=$maps/small.ppm
    convert -size 64x32 xc:'#336699' "$small"
    cjpeg "$small" >"$maps/small.jpg"
    cjpeg -progressive "$small" >"$maps/small-progressive.jpg"
    convert "$small" "$maps/small.png"
    claim "$maps/small.jpg" "$maps/huge.jpg" 65500 32750
    claim "$maps/small-progressive.jpg" "$maps/huge-progressive.jpg" 65500 32750
    claim "$maps/small.jpg" "$maps/thin.jpg" 21600 10800
    claim "$maps/small.png" "$maps/huge.png" 2130706560 64
    claim "$maps/small.png" "$maps/thin.png" 21600 10800
    printf 'P6\n50000 50000\n255\n' >"$maps/huge.ppm"
    claim "$maps/small-progressive.jpg" "$maps/deep.jpg" 40000 20000
    pad_scan "$maps/deep.jpg" "$maps/deep-padded.jpg" 400000
    local limit=()
    [ "$sanitized" = 1 ] || limit=(prlimit --as=$((1024 * 1024 * 1024)))
    local pixels="more than the 933120000 a map may have \(43200 x 21600\)" bomb
    for bomb in "huge.jpg:claims 65500 x 32750 pixels, $pixels" \
        "huge-progressive.jpg:claims 65500 x 32750 pixels, $pixels" \
        "huge.png:claims 2130706560 x 64 pixels, $pixels" \
        "huge.ppm:claims 50000 x 50000 pixels, $pixels" \
        "thin.jpg:claims 21600 x 10800 pixels in [0-9]+ bytes of image data, fewer than the 113907 they take at the least" \
        "thin.png:claims 21600 x 10800 pixels in [0-9]+ bytes of image data, fewer than the 28266 they take at the least" \
        "deep-padded.jpg:a progressive JPEG of 40000 x 20000 pixels, whose decoder would take 2288 MiB, more than the 2048 MiB it may have"; do
        check "${bomb%%:*} is refused at once, saying what it claims and the bound" \
            refused "$folder" 1 "geocentric-earth: $maps/${bomb%%:*}: ${bomb#*:}" \
            "${limit[@]}" "$converter" "$maps/${bomb%%:*}"
    done
    # A map of extreme shape still converts: its columns are averaged down to what the disc shows.
    perl -e 'print "P6\n65500 1\n255\n"; print pack("C3", $_ % 256, $_ / 256, 99) for 0 .. 65499' >"$maps/wide.ppm"
    check "a map of 65500 x 1 converts" "$converter" --output "$work/wide.ppm" "$maps/wide.ppm"

    # The same map as CMYK (Adobe's, inverted, as print tools write it) gives the same globe.
    local plain=$work/plain.ppm
    "$converter" --size 64 --output "$plain" "$maps/world.ppm"
    convert "$maps/world.ppm" -colorspace CMYK -quality 100 -sampling-factor 1x1 "$maps/cmyk.jpg"
    "$converter" --size 64 --output "$work/cmyk.ppm" "$maps/cmyk.jpg"
    check "a CMYK JPEG gives the globe its RGB map gives" same_disc_within_jpeg "$plain" "$work/cmyk.ppm"

    # Stored turned, as a camera would, with the Exif orientation that turns it back: for each,
    # what ImageMagick does to the upright map to store it that way.
    local stored=(1:"" 2:-flop 3:"-rotate 180" 4:-flip 5:-transpose 6:"-rotate -90" 7:-transverse 8:"-rotate 90")
    local turn orientation order=MM
    for turn in "${stored[@]}"; do
        orientation=${turn%%:*}
        # shellcheck disable=SC2086 # the operation's words
        convert "$maps/world.ppm" ${turn#*:} -quality 100 -sampling-factor 1x1 "$maps/stored.jpg"
        with_orientation "$maps/stored.jpg" "$maps/oriented-$orientation.jpg" "$orientation" "$order"
        "$converter" --size 64 --output "$work/oriented.ppm" "$maps/oriented-$orientation.jpg"
        check "a JPEG of Exif orientation $orientation ($order) is turned upright" \
            same_disc_within_jpeg "$plain" "$work/oriented.ppm"
        [ "$order" = MM ] && order=II || order=MM
    done
}

# A 21600 x 10800 JPEG, streamed from rows of bands through cjpeg, so that making it takes little
# memory.
large_map() {
    perl -e 'my $row = ""; for my $x (0 .. 21599) { $row .= pack("C3", $x % 251, ($x / 100) % 256, 128) }
        print "P6\n21600 10800\n255\n"; print $row for 1 .. 10800' | cjpeg -quality 85 >"$1"
}

part_large() {
    local folder=$work/folder map=$work/world.jpg peak
    mkdir "$folder"
    large_map "$map"
    echo "the map: $(stat -c %s "$map") bytes"
    (cd "$folder" && /usr/bin/time -f %M -o "$work/peak" "$converter" "$map" 2>"$work/err")
    check "a 21600 x 10800 JPEG converts" test -s "$folder/$earth"
    peak=$(tail -n 1 "$work/peak")
    echo "peak resident memory: $((peak / 1024)) MiB"
    # The sanitizers add their own memory, and cannot start within a limit of the address space.
    if [ "$sanitized" = 0 ]; then
        check "within 1.5 GB" test "$peak" -le $((1536 * 1024))
    fi
    # On a terminal (script's), a run of more than a second shows how far it has got.
    script -qfec "'$converter' --output '$work/shown.ppm' '$map'" "$work/typescript" >/dev/null </dev/null
    check "on a terminal it shows its progress" grep -qE '(reading|projecting) +[0-9]+%' "$work/typescript"
    check "and ends the line" grep -qE 'projecting 100%' "$work/typescript"
    check "off a terminal it shows none" test ! -s "$work/err"
    # Room for the map's 667 MiB of pixels and little more: no room for a thread on each core, nor
    # for the map averaged down, which it does without.
    [ "$sanitized" = 1 ] ||
        check "where memory holds the map and little more, it still converts" \
            prlimit --as=$((800 * 1024 * 1024)) "$converter" --output "$work/tight.ppm" "$map"
    # Room for the program, not for the map's 700 MB of pixels.
    [ "$sanitized" = 1 ] ||
        check "where memory is short, it is refused, saying so, the folder untouched" refused "$folder" 1 \
            "geocentric-earth: $map: too large for the memory left \(21600 x 10800 pixels\)" \
            prlimit --as=$((400 * 1024 * 1024)) "$converter" "$map"
}

"part_$part"
finish_checks
