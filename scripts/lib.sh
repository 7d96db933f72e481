# shellcheck shell=bash
# Shared by the run and test scripts: installing Debian packages, building, a virtual display.

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "Installing packages needs root: run this as root or install sudo." >&2
        return 1
    fi
}

package_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# How long apt waits for another apt or dpkg to let go of its locks: on a new desktop, unattended
# upgrades hold them for minutes.
APT_LOCK_SECONDS=${GEOCENTRIC_APT_LOCK_SECONDS:-600}

# apt_get ARGUMENTS...: apt-get as root and quiet, waiting for the locks that another apt or dpkg
# holds; when it fails, what it said goes to standard error. apt waits for dpkg's lock itself;
# the lock of the package lists, which it does not wait for, is tried again every two seconds.
apt_get() {
    local said status deadline=$((SECONDS + APT_LOCK_SECONDS))
    said=$(mktemp)
    while :; do
        status=0
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -qq \
            -o DPkg::Lock::Timeout="$APT_LOCK_SECONDS" "$@" >"$said" 2>&1 || status=$?
        ((status != 0)) && ((SECONDS < deadline)) &&
            grep -q "^E: Could not get lock /var/lib/apt/lists/lock" "$said" || break
        sleep 2
    done
    ((status == 0)) || { grep -v "^N: " "$said" >&2; echo "apt-get $1 failed with status $status" >&2; }
    rm -f "$said"
    return "$status"
}

# Installs whichever of the named Debian packages are missing.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        package_installed "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing ${missing[*]}"
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}"
}

# The packages of each kind, read by the scripts that source this.
# shellcheck disable=SC2034
BUILD_PACKAGES=(g++ cmake make pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libpng-dev
    libjpeg-dev xplanet-images)
# What the test command checks the Debian package with (scripts/package.sh installs what builds it).
# shellcheck disable=SC2034
PACKAGE_CHECK_PACKAGES=(lintian desktop-file-utils appstream groff-base file x11-utils xauth)
# shellcheck disable=SC2034
DISPLAY_PACKAGES=(xvfb)

# The system's own Debian mirror: the first deb source of its apt configuration.
debian_mirror() {
    local mirror
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        sed -n 's/^URIs: *\([^ ]*\/debian\/\{0,1\}\)\( .*\)\{0,1\}$/\1/p' | head -n 1)
    [ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\/debian\/\{0,1\}\) .*/\2/p' \
        /etc/apt/sources.list 2>/dev/null | head -n 1)
    [ -n "$mirror" ] || { echo "No Debian mirror in /etc/apt's sources" >&2; return 1; }
    echo "$mirror"
}

# The time the packages' timestamps come from when SOURCE_DATE_EPOCH is unset: the last commit's,
# or, outside a git checkout, the date of the changelog's latest entry.
source_date_epoch() {
    local root
    root=$(dirname "${BASH_SOURCE[0]}")/..
    git -C "$root" log -1 --format=%ct 2>/dev/null ||
        date -d "$(sed -n 's/^ -- .*>  //p' "$root/debian/changelog" | head -n 1)" +%s
}

# build PRESET [cmake options...]: configures and builds with one of CMakePresets.json's presets,
# in build/PRESET.
build() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
}

# Installs clang and the runtime of its own version (sanitizers and libFuzzer).
ensure_clang() {
    ensure_packages clang
    ensure_packages "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
}

# The virtual screen holds the program's window with room to spare, whatever its size: the
# window's size comes from a build's scene_facts.sh, sourced first.
xvfb_screen() {
    # A test that needs a screen of its own shape names it.
    [ -z "${GEOCENTRIC_XVFB_SCREEN:-}" ] || { echo "$GEOCENTRIC_XVFB_SCREEN"; return; }
    local window=${GEOCENTRIC_WINDOW_SIZE:-}
    [ -n "$window" ] ||
        { echo "The window's size is unknown: source a build's scene_facts.sh before start_xvfb" >&2; return 1; }
    echo "$((window + 480 > 1280 ? window + 480 : 1280))x$((window + 224 > 1024 ? window + 224 : 1024))x24"
}

# start_xvfb [XVFB_OPTION...]: starts Xvfb on a free display, with the options given, and exports
# DISPLAY; stop_xvfb ends it. Needs the scene's facts. The display number is drawn from
# GEOCENTRIC_DISPLAYS, a range FIRST-LAST (100-899 unless set), so that users who share a machine
# can keep out of each other's way. It is chosen here, not by Xvfb: left to choose, Xvfb tries the numbers in use as well and, on the way,
# unlinks their sockets, which can cut a running server off from new clients. -noreset: by default
# the server resets when its last client leaves, and a client that connects during the reset is
# turned away ("unable to open display"). A test that starts the program just after its last
# client left met that under load, in about 1 connection of 150.
XVFB_PID=
start_xvfb() {
    local ready number waited screen
    command -v Xvfb >/dev/null ||
        { echo "Xvfb is missing: sudo apt-get install xvfb (scripts/test.sh installs it)" >&2; return 1; }
    screen=$(xvfb_screen) || return 1
    local range=${GEOCENTRIC_DISPLAYS:-100-899} first last
    [[ "$range" =~ ^([0-9]+)-([0-9]+)$ ]] && first=$((10#${BASH_REMATCH[1]})) &&
        last=$((10#${BASH_REMATCH[2]})) && ((first <= last)) ||
        { echo "GEOCENTRIC_DISPLAYS is not a range of display numbers such as 100-899: $range" >&2; return 1; }
    ready=$(mktemp)
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        number=$((first + (RANDOM * 32768 + RANDOM) % (last - first + 1)))
        [ ! -e "/tmp/.X$number-lock" ] || continue
        : >"$ready"
        env -u GALLIUM_DRIVER -u LIBGL_ALWAYS_SOFTWARE Xvfb ":$number" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$ready" >/dev/null 2>&1 &
        XVFB_PID=$!
        waited=0
        until [ -s "$ready" ]; do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            ((waited++ < 100)) || break
            sleep 0.1
        done
        if [ -s "$ready" ]; then
            export DISPLAY=":$number"
            rm -f "$ready"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    done
    XVFB_PID=
    rm -f "$ready"
    echo "Xvfb did not start" >&2
    return 1
}

stop_xvfb() {
    [ -n "$XVFB_PID" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}
