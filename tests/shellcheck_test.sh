#!/usr/bin/env bash
# Fails on anything shellcheck finds, at every severity, in the tree's shell scripts: those that
# git knows or would take whose name ends in .sh or whose first line runs a shell, or outside a
# checkout every .sh beyond build/. What the tree does not take from shellcheck is in .shellcheckrc,
# each with its reason.
# Usage: shellcheck_test.sh TREE SHELLCHECK
set -uo pipefail
cd "$1" || exit 1
shellcheck=$2
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t candidates < <(git ls-files --cached --others --exclude-standard)
else
    mapfile -t candidates < <(find . -path ./build -prune -o -type f -print | sort)
fi
scripts=()
for file in "${candidates[@]}"; do
    [ -f "$file" ] || continue  # deleted, not yet committed
    if [[ "$file" == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$'; then
        scripts+=("$file")
    fi
done
if ! "$shellcheck" --format=gcc "${scripts[@]}"; then
    echo "shellcheck found the above in the ${#scripts[@]} scripts; .shellcheckrc says what is left out"
    exit 1
fi
echo "ok: shellcheck finds nothing in ${#scripts[@]} scripts"
