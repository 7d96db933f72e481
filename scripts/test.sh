#!/usr/bin/env bash
# Installs what the tests need, builds and runs the whole suite; exits non-zero on any failure.
# With no display, the rendering tests get a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" googletest libgtest-dev xdotool \
    libbenchmark-dev libstb-dev
# The benchmarks are built too, so that they keep compiling; scripts/bench.sh runs them.
build build/test RelWithDebInfo -DBUILD_TESTING=ON -DGEOCENTRIC_BENCHMARKS=ON

if [ -z "${DISPLAY:-}" ]; then
    start_xvfb
    trap stop_xvfb EXIT
fi
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
