#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, installed if missing), for the GL tests
# on a machine without a desktop: scripts/with-display.sh ctest --preset dev -L gl
# The screen holds the largest window of the builds in build/, from their scene_facts.sh.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
largest=
for facts in "$(dirname "$0")"/../build/*/scene_facts.sh; do
    [ -e "$facts" ] || continue
    # shellcheck source=/dev/null
    size=$(source "$facts" && echo "$GEOCENTRIC_WINDOW_SIZE")
    ((size > ${largest:-0})) && largest=$size
done
[ -n "$largest" ] ||
    { echo "No build holds the scene's facts yet: build first (cmake --build --preset dev)" >&2; exit 1; }
GEOCENTRIC_WINDOW_SIZE=$largest
ensure_packages "${DISPLAY_PACKAGES[@]}"
start_xvfb
trap stop_xvfb EXIT
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
