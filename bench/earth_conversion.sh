#!/usr/bin/env bash
# geocentric-earth's time, processor time and peak resident memory on maps of three sizes:
# NASA's 2048 x 1024 Blue Marble as Debian ships it, and JPEGs of 5400 x 2700 and 21600 x 10800
# (the sizes NASA publishes) made from it; and on a PPM of extreme shape, 65500 x 1, whose filter
# work should be no more than an ordinary map's. Prints the median of RUNS runs of each, and the
# map's share of the memory (its pixels, 3 bytes each).
# Usage: earth_conversion.sh BUILD [RUNS]   (BUILD: a build folder with geocentric-earth)
set -uo pipefail
converter=$(realpath "$1")/geocentric-earth
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp /usr/share/xplanet/images/earth.jpg "$work/2048x1024.jpg"
# Scaled up row by row through netpbm and cjpeg, so that making the largest takes little memory.
for size in 5400x2700 21600x10800; do
    djpeg /usr/share/xplanet/images/earth.jpg | pamscale -xsize "${size%x*}" -ysize "${size#*x}" |
        cjpeg -quality 90 >"$work/$size.jpg"
done
perl -e 'print "P6\n65500 1\n255\n"; print pack("C3", $_ % 256, $_ / 256, 99) for 0 .. 65499' >"$work/65500x1.ppm"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "geocentric-earth on $(nproc) cores, the median of $runs runs:"
printf '%-12s %10s %12s %10s %14s\n' map seconds 'cpu seconds' 'peak MiB' 'map pixels MiB'
for map in 2048x1024.jpg 5400x2700.jpg 21600x10800.jpg 65500x1.ppm; do
    size=${map%.*}
    : >"$work/times"
    : >"$work/cpu"
    : >"$work/peaks"
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %U %S %M' -o "$work/one" "$converter" --output "$work/out.ppm" \
            "$work/$map" 2>/dev/null
        read -r seconds user system peak <"$work/one"
        echo "$seconds" >>"$work/times"
        awk -v user="$user" -v kernel="$system" 'BEGIN { print user + kernel }' >>"$work/cpu"
        echo "$peak" >>"$work/peaks"
    done
    pixels=$((${size%x*} * ${size#*x} * 3 / 1048576))
    printf '%-12s %10s %12s %10d %14d\n' "$size" "$(median <"$work/times")" "$(median <"$work/cpu")" \
        $(($(median <"$work/peaks") / 1024)) "$pixels"
done
