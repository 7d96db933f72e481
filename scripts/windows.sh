#!/usr/bin/env bash
# Cross-builds geocentric.exe for 64-bit Windows with mingw-w64, against freeglut built from
# Debian's own source package as a static library for mingw (once; it is kept in
# build/windows-dependencies). Its tools run under Wine (scripts/wine.sh).
#   scripts/windows.sh tests     the windows preset in build/windows: the program and the Windows
#                                tests, which run under Wine, beside the native program that the
#                                Windows program test compares frames with
#   scripts/windows.sh package   the windows-package preset in build/windows-package: what the
#                                zip holds, without the tests and what they need
# The source package comes through an apt configuration of its own (sources, lists and cache in
# build/windows-dependencies/apt); the system's is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source scripts/lib.sh

what=${1:-tests}
ensure_packages "${BUILD_PACKAGES[@]}" g++-mingw-w64-x86-64-posix wine64 dpkg-dev
if [ "$what" = tests ]; then ensure_packages googletest; else ensure_packages nsis; fi

dependencies=$PWD/build/windows-dependencies

# deb-src entries that mirror the system's deb ones, in a configuration of our own.
private_apt() {
    local apt=$dependencies/apt list
    rm -rf "$apt"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    for list in /etc/apt/sources.list.d/*.sources; do
        [ -e "$list" ] && grep -qE '^Types:(.* )?deb( |$)' "$list" || continue
        sed 's/^Types:.*/Types: deb-src/' "$list" >"$apt/sources.list.d/$(basename "$list")"
    done
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$list" ] || continue
        sed -n 's/^deb /deb-src /p' "$list" >>"$apt/sources.list"
    done
    APT_OPTIONS=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1
        -o APT::Sandbox::User="$(id -un)")
}

# fetch_freeglut_source FOLDER: the system's release's freeglut source; when its mirror lacks
# it (Debian 13's mirror here had no files for freeglut 3.4.0-4), says so and takes Debian 12's
# freeglut 3.4 instead, which builds the same library.
fetch_freeglut_source() {
    local said
    said=$(cd "$1" && apt-get "${APT_OPTIONS[@]}" source -qq freeglut 2>&1 >/dev/null) && return 0
    echo "apt-get source freeglut failed: $said" >&2
    [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != bookworm ] || exit 1
    echo "Using Debian 12's (bookworm's) freeglut source instead" >&2
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
        "$(debian_mirror)" /usr/share/keyrings/debian-archive-keyring.gpg \
        >"$dependencies/apt/sources.list.d/freeglut-bookworm.sources"
    apt-get "${APT_OPTIONS[@]}" update -qq
    (cd "$1" && apt-get "${APT_OPTIONS[@]}" source -qq freeglut/bookworm >/dev/null) ||
        { echo "apt-get source freeglut/bookworm failed too" >&2; exit 1; }
}

if [ ! -e "$dependencies/lib/libfreeglut_static.a" ]; then
    private_apt
    apt-get "${APT_OPTIONS[@]}" update -qq
    source_dir=$dependencies/source
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    fetch_freeglut_source "$source_dir"
    freeglut=$(find "$source_dir" -maxdepth 1 -type d -name 'freeglut-*' | head -n 1)
    [ -n "$freeglut" ] || { echo "apt-get source freeglut fetched nothing" >&2; exit 1; }
    # freeglut ships its own toolchain file for a mingw cross build.
    cmake -S "$freeglut" -B "$dependencies/freeglut-build" \
        -DCMAKE_TOOLCHAIN_FILE="$freeglut/mingw_cross_toolchain.cmake" \
        -DGNU_HOST=x86_64-w64-mingw32 -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
        -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_DEMOS=OFF -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$dependencies" >/dev/null
    cmake --build "$dependencies/freeglut-build" -j "$(nproc)" >/dev/null 2>&1
    cmake --install "$dependencies/freeglut-build" >/dev/null
fi

case "$what" in
    tests)
        build release >/dev/null
        build windows
        ;;
    package)
        # The native geocentric-earth makes the earth image for both.
        build release >/dev/null
        build windows-package
        ;;
    *)
        echo "usage: scripts/windows.sh [tests|package]" >&2
        exit 2
        ;;
esac
