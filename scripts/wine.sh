#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64, in a Wine prefix of the project's own
# (build/wine-prefix, made on first use), quietly and without Wine's first-run prompts. The
# Windows build's emulator: its tools and tests run through this.
# Usage: wine.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${GEOCENTRIC_WINEPREFIX:-$source_dir/build/wine-prefix}
export WINEDEBUG=-all
# No Mono or Gecko installer: the programs here need neither .NET nor a browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
wine=/usr/lib/wine/wine64
if [ ! -e "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # Several tests may start at once; one of them makes the prefix.
    (
        flock 9
        [ -e "$WINEPREFIX/system.reg" ] || DISPLAY="" "$wine" wineboot --init >/dev/null 2>&1
        /usr/lib/wine/wineserver64 -w 2>/dev/null || true
    ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
