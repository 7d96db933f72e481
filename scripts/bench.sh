#!/usr/bin/env bash
# Installs what the benchmarks need, builds them in Release and runs them: the image reader on its
# own, geocentric-earth's conversion of maps of three sizes, then whole frames on a virtual display (or on DISPLAY when there is one), then the real
# program's frame rate as a window and as a screen saver, on a virtual screen of its own, its peak
# memory and first frame with huge earth images, the longest frame after an earth image changes
# against the median before, and, when the Windows build is there
# (scripts/windows.sh), the Windows programs' under Wine. Extra
# arguments go to the first two (Google Benchmark flags, such as --benchmark_filter=512).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" libbenchmark-dev libstb-dev \
    libjpeg-turbo-progs netpbm time
build bench

if [ -z "${DISPLAY:-}" ]; then
    # shellcheck source=/dev/null
    source build/bench/scene_facts.sh
    start_xvfb
    trap stop_xvfb EXIT
fi
build/bench/bench/reader_bench "$@"
bash bench/earth_conversion.sh build/bench
build/bench/bench/frame_bench "$@"
build/bench/bench/day_night_bench "$@"
bash bench/program_rate.sh build/bench
bash bench/huge_images.sh build/bench
bash bench/change_hitch.sh build/bench
if [ -e build/windows/geocentric.scr ] && [ -e build/windows/tests/support/preview-host.exe ]; then
    bash bench/windows_rate.sh build/windows
fi
