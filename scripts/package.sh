#!/usr/bin/env bash
# Builds the packages into build/package and prints their paths, one a line, the last line the
# package asked for:
#   scripts/package.sh           the Debian package, built in Release in build/deb with Debian's
#                                hardening flags: build/package/geocentric_<version>_amd64.deb
#   scripts/package.sh windows   the Windows zip and installer, cross-built with mingw-w64 in
#                                build/windows-package (scripts/windows.sh):
#                                build/package/geocentric-<version>-win64.zip and
#                                build/package/geocentric-<version>-win64-setup.exe
# Installs only what that build needs, and leaves the system's apt configuration as it was.
# Every timestamp in them comes from SOURCE_DATE_EPOCH, so that two builds of one commit give the
# same bytes; unset, it is the last commit's time (or, with no git, the changelog's date).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(source_date_epoch)}
export SOURCE_DATE_EPOCH

case "${1:-deb}" in
    deb)
        ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
        # The flags Debian builds its own packages with: fortified, position-independent,
        # read-only relocations, bound at load.
        export DEB_BUILD_MAINT_OPTIONS=hardening=+all
        CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
            LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
            build deb >/dev/null
        (cd build/deb && cpack -B "$PWD/../package" >/dev/null)
        ls "$PWD"/build/package/geocentric_*_amd64.deb
        ;;
    windows)
        scripts/windows.sh package >/dev/null
        (cd build/windows-package && cpack -B "$PWD/../package" >/dev/null)
        ls "$PWD"/build/package/geocentric-*-win64.zip "$PWD"/build/package/geocentric-*-win64-setup.exe
        ;;
    *)
        echo "usage: scripts/package.sh [windows]" >&2
        exit 2
        ;;
esac
