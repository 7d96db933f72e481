#!/usr/bin/env bash
# The test command: scripts/test.sh [PASS...]. Runs the passes named, or all of them in this order
# (as CI does), each after installing what it needs, and ends with a table of each pass's time and
# result; exits non-zero if any pass failed. A failed pass does not stop the ones after it.
# `scripts/test.sh --list` prints the passes, one a line, the name first.
# Every pass but the fuzzing is a set of CTest tests with the pass's label in build/test, or the
# suite itself, so `ctest --test-dir build/test -L NAME` runs one too (on a display, for those that
# draw: scripts/with-display.sh). With no display, the passes get a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source scripts/lib.sh

PASSES=(suite package debian windows reproducible sanitize fuzz)
declare -A ABOUT=(
    [suite]="the whole suite on llvmpipe, the format check among it, and its GL tests again on softpipe and zink (lavapipe)"
    [package]="the Debian package: its install tree, menu entry and window, its window under KWin and GNOME Shell, and its screen saver under xscreensaver"
    [debian]="the source package as Debian checks it, on Debian 12 and 13: sbuild, lintian, blhc, piuparts, autopkgtest, reprotest"
    [windows]="the Windows build under Wine: its tests, the real program, the zip, the installer and the screen saver"
    [reproducible]="both packages again from a clone elsewhere: the same bytes"
    [sanitize]="the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, LeakSanitizer on"
    [fuzz]="a minute of fuzzing the readers: the program's images and geocentric-earth's maps"
)

if [ "${1:-}" = --list ]; then
    for name in "${PASSES[@]}"; do printf '%-13s %s\n' "$name" "${ABOUT[$name]}"; done
    exit 0
fi
chosen=("$@")
((${#chosen[@]})) || chosen=("${PASSES[@]}")
for name in "${chosen[@]}"; do
    [ -n "${ABOUT[$name]+set}" ] ||
        { echo "scripts/test.sh: no pass named '$name'; scripts/test.sh --list names them" >&2; exit 2; }
done

# What configuring and building the test tree needs; the passes add their own below.
TEST_TREE_PACKAGES=("${BUILD_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" googletest libgtest-dev
    libbenchmark-dev libstb-dev clang-tidy clang-format shellcheck git xdotool imagemagick netpbm libx11-dev
    libxfixes-dev weston xwayland x11-apps x11-utils xauth libjpeg-turbo-progs time twm strace)

# The test tree configured, with its scene's facts and the helpers named (build targets).
test_tree() {
    cmake --preset test >/dev/null
    cmake --build --preset test --target scene-facts-script "$@"
}

# Each GL test checks that GL_RENDERER names the driver GALLIUM_DRIVER asks for.
export LIBGL_ALWAYS_SOFTWARE=1
# Without a runtime folder, as under CI, zink's Vulkan window-system code writes a complaint to
# standard error; a desktop session has one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$PWD/build/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
fi

# What the pass that is running ran and what failed in it, a line each, for the table at the end.
NOTES=build/notes-of-the-pass

# ctest_round ROUND TEST_DIR CTEST_ARGUMENT...: runs CTest and notes how many tests the round ran,
# and each that failed, under the round's name; returns CTest's status.
ctest_round() {
    local round=$1 dir=$2 status=0 said
    shift 2
    local failed_log=$dir/Testing/Temporary/LastTestsFailed.log
    rm -f "$failed_log"
    said=$(mktemp)
    ctest "$@" | tee "$said" || status=$?
    sed -n "s/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/$round: \2 tests, \1 failed/p" \
        "$said" >>"$NOTES"
    rm -f "$said"
    if ((status != 0)); then
        if [ -s "$failed_log" ]; then
            sed "s/^[0-9]*:/$round failed: /" "$failed_log" >>"$NOTES"
        else
            echo "$round: CTest ended with status $status" >>"$NOTES"
        fi
    fi
    return "$status"
}

# Each round runs whatever the one before it did, so that one failure hides no other.
pass_suite() {
    ensure_packages mesa-vulkan-drivers iproute2
    # Warnings are errors and clang-tidy looks at every file as it compiles. The benchmarks are
    # built too, so that they keep compiling; scripts/bench.sh runs them.
    build test || { echo "the test build failed" >>"$NOTES"; return 1; }
    local driver failed=0
    GALLIUM_DRIVER=llvmpipe ctest_round llvmpipe build/test --preset test -j "$(nproc)" || failed=1
    for driver in softpipe zink; do
        echo "The GL tests again, on $driver"
        GALLIUM_DRIVER=$driver ctest_round "$driver" build/test --preset gl -j "$(nproc)" || failed=1
    done
    return "$failed"
}

# The packaging passes check for themselves that they leave /etc/apt as it was.
pass_package() {
    # The desktop shells that the window is tried under, headless: about 130 MB to download.
    ensure_packages "${PACKAGE_CHECK_PACKAGES[@]}" xscreensaver
    ensure_packages kwin-wayland gnome-shell dbus-daemon dbus-bin libglib2.0-bin
    test_tree subreaper close-window
    ctest_round package build/test --preset pass-package
}

pass_debian() { ctest_round debian build/test --preset pass-debian; }

pass_windows() {
    ensure_packages icoutils liblnk-utils
    test_tree cursor-shown subsolar-point
    GALLIUM_DRIVER=llvmpipe ctest_round windows build/test --preset pass-windows
}

pass_reproducible() { ctest_round reproducible build/test --preset pass-reproducible; }

pass_sanitize() {
    ensure_packages iproute2
    ensure_clang
    build sanitize || { echo "the sanitize build failed" >>"$NOTES"; return 1; }
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 GALLIUM_DRIVER=llvmpipe \
        ctest_round sanitize build/sanitize --preset sanitize -j "$(nproc)"
}

pass_fuzz() { bash scripts/fuzz.sh 60; }

# Every pass but the fuzzing needs the test tree, and the display serves them all. Without these
# no such pass could run, so a failure here ends the command.
trap stop_xvfb EXIT
if [ "${chosen[*]}" != fuzz ]; then
    echo "== Installing what the test tree needs, and configuring it (at $SECONDS s)"
    ensure_packages "${TEST_TREE_PACKAGES[@]}"
    test_tree
    if [ -z "${DISPLAY:-}" ]; then
        # shellcheck source=/dev/null
        source build/test/scene_facts.sh
        start_xvfb
    fi
fi

results=()
failed=0
for name in "${chosen[@]}"; do
    echo "== $name: ${ABOUT[$name]} (at $SECONDS s)"
    began=$SECONDS
    rm -f "$NOTES"
    set +e
    (set -e && "pass_$name")
    status=$?
    set -e
    if ((status == 0)); then result=passed; else result="FAILED (status $status)"; failed=$((failed + 1)); fi
    results+=("$(printf '%-13s %6d s  %s' "$name" $((SECONDS - began)) "$result")")
    if [ -s "$NOTES" ]; then
        while IFS= read -r what; do results+=("    $what"); done <"$NOTES"
    fi
    rm -f "$NOTES"
done

echo "== The passes (in all $SECONDS s)"
printf '%-13s %8s  %s\n' pass time result
printf '%s\n' "${results[@]}"
echo "passes: $((${#chosen[@]} - failed)) passed, $failed failed"
((failed == 0))
