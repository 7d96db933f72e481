#!/usr/bin/env bash
# Cross-builds geocentric.exe for 64-bit Windows into build/windows: installs mingw-w64 and Wine,
# builds freeglut from Debian's own source package as a static library for mingw (once; it is
# kept in build/windows-dependencies), then configures and builds the windows preset, whose
# tools and tests run under Wine (scripts/wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" g++-mingw-w64-x86-64-posix wine64 googletest dpkg-dev

dependencies=$PWD/build/windows-dependencies
if [ ! -e "$dependencies/lib/libfreeglut_static.a" ]; then
    # apt fetches source packages from the archive it already uses once a deb-src entry mirrors
    # each deb entry.
    if ! apt-cache showsrc freeglut 2>/dev/null | grep -q '^Package: freeglut'; then
        echo "Adding deb-src entries that mirror the deb ones"
        for list in /etc/apt/sources.list.d/*.sources; do
            [ -e "$list" ] || continue
            grep -q '^Types:.*\bdeb\b' "$list" || continue
            sed 's/^Types:.*/Types: deb-src/' "$list" |
                as_root tee "/etc/apt/sources.list.d/geocentric-src-$(basename "$list")" >/dev/null
        done
        if [ -e /etc/apt/sources.list ]; then
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
                as_root tee /etc/apt/sources.list.d/geocentric-src.list >/dev/null
        fi
        as_root apt-get update -qq
    fi
    source_dir=$dependencies/source
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    (cd "$source_dir" && apt-get source -qq freeglut >/dev/null 2>&1)
    freeglut=$(find "$source_dir" -maxdepth 1 -type d -name 'freeglut-*' | head -n 1)
    # freeglut ships its own toolchain file for a mingw cross build.
    cmake -S "$freeglut" -B "$dependencies/freeglut-build" \
        -DCMAKE_TOOLCHAIN_FILE="$freeglut/mingw_cross_toolchain.cmake" \
        -DGNU_HOST=x86_64-w64-mingw32 -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
        -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_DEMOS=OFF -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$dependencies" >/dev/null
    cmake --build "$dependencies/freeglut-build" -j "$(nproc)" >/dev/null 2>&1
    cmake --install "$dependencies/freeglut-build" >/dev/null
fi

# The native program, which the Windows program test compares frames with.
build release >/dev/null
build windows
