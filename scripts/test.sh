#!/usr/bin/env bash
# Installs what the tests need, then: builds and runs the whole suite; builds it again with
# AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer on) and runs it again; and fuzzes
# the image reader for a minute. Exits non-zero on any failure. With no display, the rendering
# tests get a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" googletest libgtest-dev xdotool \
    libbenchmark-dev libstb-dev clang libclang-rt-14-dev netpbm imagemagick
# The benchmarks are built too, so that they keep compiling; scripts/bench.sh runs them.
build build/test RelWithDebInfo -DBUILD_TESTING=ON -DGEOCENTRIC_BENCHMARKS=ON

if [ -z "${DISPLAY:-}" ]; then
    start_xvfb
    trap stop_xvfb EXIT
fi
ctest --test-dir build/test --output-on-failure -j "$(nproc)"

echo "The suite again, under the sanitizers"
build build/sanitize RelWithDebInfo -DBUILD_TESTING=ON -DGEOCENTRIC_SANITIZE=ON
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"

echo "Fuzzing the image reader for a minute"
bash scripts/fuzz.sh 60
