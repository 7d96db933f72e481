#!/usr/bin/env bash
# clang-tidy's padding check alone, over the program's sources as this build compiles them: the
# test build runs every check as it compiles, but the quick loop none, and a record laid out with
# holes in it would otherwise first fail there.
# Usage: padding_test.sh TREE BUILD CLANG_TIDY
set -uo pipefail
tree=$1
build=$2
clang_tidy=$3
database=$build/compile_commands.json
[ -e "$database" ] || { echo "no $database: configure with CMAKE_EXPORT_COMPILE_COMMANDS"; exit 1; }
mapfile -t sources < <(cd "$tree" && find src -name '*.cpp' | sort)
compiled=()
for source in "${sources[@]}"; do
    grep -qF "\"file\": \"$tree/$source\"" "$database" && compiled+=("$tree/$source")
done
((${#compiled[@]})) || { echo "none of the sources is in $database"; exit 1; }
if ! printf '%s\0' "${compiled[@]}" | xargs -0 -n 1 -P "$(nproc)" "$clang_tidy" -p "$build" --quiet \
    --checks='-*,clang-analyzer-optin.performance.Padding' --warnings-as-errors='*' 2>/dev/null; then
    echo "clang-tidy's padding check failed above: order the record's fields from the widest down"
    exit 1
fi
echo "ok: no record with room to spare in ${#compiled[@]} sources"
