#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, installed if missing), for the GL tests
# on a machine without a desktop: scripts/with-display.sh ctest --preset test -L gl
set -euo pipefail
source "$(dirname "$0")/lib.sh"
ensure_packages "${DISPLAY_PACKAGES[@]}"
start_xvfb
trap stop_xvfb EXIT
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
