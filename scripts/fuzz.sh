#!/usr/bin/env bash
# Fuzzes the PPM reader with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for
# the given number of seconds (default 600), on every core. Starts from the corpus in
# tests/fuzz/corpus plus what earlier runs kept in build/fuzz/corpus; an input that breaks the
# reader is saved under build/fuzz/findings/ and the script fails. Copy such a file into
# tests/fuzz/corpus once the fault is fixed, so the suite replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

seconds=${1:-600}
ensure_packages "${BUILD_PACKAGES[@]}"
ensure_clang
build fuzz

mkdir -p build/fuzz/corpus build/fuzz/findings
# Allocations above 64 MiB fail, as they may on any machine: a header claiming a huge image then
# takes the reader's out-of-memory path instead of making every such input slow.
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=64
build/fuzz/tests/fuzz/ppm_fuzzer build/fuzz/corpus tests/fuzz/corpus \
    -fork="$(nproc)" -max_total_time="$seconds" -artifact_prefix=build/fuzz/findings/ \
    -print_final_stats=1 2>build/fuzz/log.txt || {
    tail -40 build/fuzz/log.txt >&2
    exit 1
}
grep -E '^#[0-9]+' build/fuzz/log.txt | tail -1
if ls build/fuzz/findings/* >/dev/null 2>&1; then
    echo "The fuzzer kept inputs in build/fuzz/findings:" >&2
    ls build/fuzz/findings >&2
    exit 1
fi
