#!/usr/bin/env bash
# Fails, naming each, on any C++ file of the tree that clang-format would change under the
# project's .clang-format, and shows how for the first of them. The files are those git knows or
# would take (new ones too, not what it ignores), or outside a checkout every .cpp and .h beyond
# build/.
# Usage: format_test.sh TREE CLANG_FORMAT
set -uo pipefail
cd "$1" || exit 1
clang_format=$2
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
changed=()
for file in "${files[@]}"; do
    [ -e "$file" ] || continue  # deleted, not yet committed
    "$clang_format" --style=file "$file" | cmp -s - "$file" || changed+=("$file")
done
if ((${#changed[@]})); then
    echo "clang-format would change ${#changed[@]} of ${#files[@]} files:"
    printf '  %s\n' "${changed[@]}"
    echo "as in ${changed[0]}:"
    "$clang_format" --style=file "${changed[0]}" | diff -u "${changed[0]}" - | head -n 40
    echo "clang-format -i FILE... formats them."
    exit 1
fi
echo "ok: clang-format would change none of ${#files[@]} files"
