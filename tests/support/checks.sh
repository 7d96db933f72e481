# Shared by the shell tests: named checks that count failures, retrying with a deadline, and a
# scratch folder and a program that go away however the test ends.
# Sourced after scripts/lib.sh; a test ends with `finish_checks`.

work=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# Retries a command for up to 10 seconds until it succeeds.
eventually() {
    local tries=0
    until "$@"; do
        ((tries++ < 100)) || return 1
        sleep 0.1
    done
}

# The pixel of $window at (x, y) from its top left, as "R G B". With no window, import would wait
# for a click on one; so there must be a window, and a deadline.
window_pixel() {
    [ -n "${window:-}" ] || return 1
    timeout 10 import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' | head -n 1
}

# Plain white light on a white globe gives grey everywhere; the earth image gives colour somewhere
# around the centre of the window.
globe_is_textured() {
    local x y r g b high low
    for x in 340 370 400 430 460; do
        for y in 340 370 400 430 460; do
            read -r r g b <<<"$(window_pixel "$x" "$y")"
            [ -n "$b" ] || continue
            high=$((r > g ? (r > b ? r : b) : (g > b ? g : b)))
            low=$((r < g ? (r < b ? r : b) : (g < b ? g : b)))
            ((high - low > 30)) && return 0
        done
    done
    return 1
}

# Six pixels inside the left edge of the globe's disc, on the centre line: the disc's radius in
# pixels follows from the globe's radius, its distance and the field of view (the scene's facts,
# sourced from the build).
globe_left_edge() {
    awk -v size="$GEOCENTRIC_WINDOW_SIZE" -v radius="$GEOCENTRIC_EARTH_RADIUS" \
        -v zoom="$GEOCENTRIC_INITIAL_ZOOM" -v fov="$GEOCENTRIC_FIELD_OF_VIEW" 'BEGIN {
            pi = atan2(0, -1); s = radius / -zoom; half = fov / 2 * pi / 180
            disc = size / 2 * (s / sqrt(1 - s * s)) / (sin(half) / cos(half))
            printf "%d\n", size / 2 - (int(disc + 0.5) - 6) }'
}

finish_checks() {
    echo "$failures failed"
    ((failures == 0))
}
