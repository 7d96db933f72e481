#!/usr/bin/env bash
# Runs the soak test on a virtual display of its own, so no other window covers the program's.
# Usage: soak_test.sh SOAK_TEST PROGRAM FRAME_COUNTER_LIBRARY BUILD_FOLDER
# The build folder holds the scene's facts (scene_facts.sh).
set -uo pipefail
# shellcheck source=../../scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
# shellcheck source=/dev/null
source "$4/scene_facts.sh" || exit 1
trap stop_xvfb EXIT
start_xvfb || exit 1
GEOCENTRIC_PROGRAM=$2 GEOCENTRIC_FRAME_COUNTER_LIBRARY=$3 "$1"
