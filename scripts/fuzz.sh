#!/usr/bin/env bash
# Fuzzes the readers with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for the
# given number of seconds in all (default 600), on every core: the program's PPM reader from the
# corpus in tests/fuzz/corpus, and geocentric-earth's map reader from tests/fuzz/map_corpus, each
# with what earlier runs kept in build/fuzz/FUZZER-corpus. An input that breaks a reader is saved
# under build/fuzz/findings/ and the script fails. Copy such a file into the corpus once the
# fault is fixed, so the suite replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source scripts/lib.sh

seconds=${1:-600}
ensure_packages "${BUILD_PACKAGES[@]}"
ensure_clang
build fuzz

mkdir -p build/fuzz/findings
# Allocations above 64 MiB fail, as they may on any machine: a header claiming a huge image then
# takes the reader's out-of-memory path instead of making every such input slow.
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=64
# Each reader gets half the time: the image reader, from tests/fuzz/corpus, and geocentric-earth's
# map reader, from tests/fuzz/map_corpus.
fuzz() {  # FUZZER CORPUS
    mkdir -p "build/fuzz/$1-corpus"
    echo "$1:"
    "build/fuzz/tests/fuzz/$1" "build/fuzz/$1-corpus" "$2" \
        -fork="$(nproc)" -max_total_time="$(((seconds + 1) / 2))" -artifact_prefix=build/fuzz/findings/ \
        -print_final_stats=1 2>"build/fuzz/$1.log" || {
        tail -40 "build/fuzz/$1.log" >&2
        exit 1
    }
    grep -E '^#[0-9]+' "build/fuzz/$1.log" | tail -1
}
fuzz ppm_fuzzer tests/fuzz/corpus
fuzz map_fuzzer tests/fuzz/map_corpus
if ls build/fuzz/findings/* >/dev/null 2>&1; then
    echo "The fuzzer kept inputs in build/fuzz/findings:" >&2
    ls build/fuzz/findings >&2
    exit 1
fi
