#!/usr/bin/env bash
# The test command. Installs what the tests need, then runs these passes and exits non-zero on any
# failure:
# 1. the whole suite on Mesa's llvmpipe, and its GL tests again on softpipe and on zink (over
#    lavapipe, Vulkan in software);
# 2. the Debian package, its install tree, its menu entry and its window, and its xscreensaver
#    module under a real xscreensaver daemon (tests/screen_saver_test.sh); then its source
#    package built in clean chroots of Debian 12 and 13 and checked there as Debian checks its
#    own (tests/debian_test.sh);
# 3. the Windows cross build under Wine: its tests, the real geocentric.exe, the unpacked zip, the
#    installer installing, starting and uninstalling it, and the screen saver it installs, over
#    the whole screen, in a preview pane and as its settings;
# 4. both packages built again from a clone in another folder, which must give the same bytes,
#    and /etc/apt as it was before packaging;
# 5. the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, LeakSanitizer on;
# 6. a minute of fuzzing the image reader.
# With no display, the GL tests get a virtual one (Xvfb). Each pass says when it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

# Names a pass and when it starts, counted from the start of the command.
pass() { echo "== $1 (at $SECONDS s)"; }

pass "Installing what the tests need"
ensure_packages "${BUILD_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" googletest libgtest-dev xdotool \
    libbenchmark-dev libstb-dev netpbm imagemagick libx11-dev libxfixes-dev mesa-vulkan-drivers clang-tidy git \
    icoutils liblnk-utils weston xwayland x11-apps iproute2 xscreensaver \
    "${PACKAGE_CHECK_PACKAGES[@]}"
ensure_clang
pass "The whole suite on llvmpipe, and its GL tests on softpipe and zink"
# Warnings are errors and clang-tidy looks at every file as it compiles. The benchmarks are built
# too, so that they keep compiling; scripts/bench.sh runs them.
build test

if [ -z "${DISPLAY:-}" ]; then
    source build/test/scene_facts.sh
    start_xvfb
    trap stop_xvfb EXIT
fi
# Without a runtime folder, as under CI, zink's Vulkan window-system code writes a complaint to
# standard error; a desktop session has one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$PWD/build/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
fi
# Each GL test checks that GL_RENDERER names the driver GALLIUM_DRIVER asks for.
export LIBGL_ALWAYS_SOFTWARE=1
GALLIUM_DRIVER=llvmpipe ctest --preset test -j "$(nproc)"
for driver in softpipe zink; do
    echo "The GL tests again, on $driver"
    GALLIUM_DRIVER=$driver ctest --preset gl -j "$(nproc)"
done

# Packaging fetches freeglut's source through an apt configuration of its own.
apt_configuration() { find /etc/apt -type f -print0 | sort -z | xargs -0 sha256sum; }
apt_before=$(apt_configuration)

pass "The Debian package: its install tree, its menu entry, its window, its screen saver under xscreensaver"
debian_packages=$(scripts/package.sh)
dsc=$(grep '\.dsc$' <<<"$debian_packages")
deb=$(tail -n 1 <<<"$debian_packages")
bash tests/package_test.sh build/deb/geocentric-*/build/deb "$deb"
bash tests/screen_saver_test.sh build/deb/geocentric-*/build/deb "$deb" build/test/tests/support/subreaper

pass "The source package as Debian checks it, on Debian 12 and 13: sbuild, lintian, blhc, piuparts, autopkgtest, reprotest"
bash tests/debian_test.sh "$dsc"

pass "The Windows build under Wine: its tests, the real program, the zip, the installer and the screen saver"
scripts/windows.sh tests
GALLIUM_DRIVER=llvmpipe ctest --preset windows -j "$(nproc)"
windows_packages=$(scripts/package.sh windows)
zip=$(grep '\.zip$' <<<"$windows_packages")
setup=$(grep -- '-setup\.exe$' <<<"$windows_packages")
bash tests/windows_zip_test.sh "$zip" build/windows-package
bash tests/windows_installer_test.sh "$setup" build/windows-package
bash tests/windows_screen_saver_test.sh "$setup" build/windows-package \
    build/windows/tests/support/preview-host.exe build/test/tests/support/cursor-shown

pass "The packages again, from a clone elsewhere: the same bytes; the system's apt as it was"
bash tests/reproducible_test.sh "$deb" "$zip" "$setup"
if [ "$(apt_configuration)" = "$apt_before" ]; then
    echo "ok: packaging left /etc/apt as it was"
else
    echo "FAIL: packaging changed /etc/apt:"
    diff <(echo "$apt_before") <(apt_configuration) || true
    exit 1
fi

pass "The suite again, under the sanitizers"
build sanitize
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    GALLIUM_DRIVER=llvmpipe ctest --preset sanitize -j "$(nproc)"

pass "Fuzzing the image reader for a minute"
bash scripts/fuzz.sh 60
pass "Done"
