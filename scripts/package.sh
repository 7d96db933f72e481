#!/usr/bin/env bash
# Installs what packaging needs, builds geocentric in Release in build/deb with Debian's hardening
# flags, and writes the Debian package build/package/geocentric_<version>_amd64.deb; cross-builds
# it for Windows (scripts/windows.sh) and writes build/package/geocentric-<version>-win64.zip.
# Prints the two paths, the .deb's first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
# The flags Debian builds its own packages with: fortified, position-independent, read-only
# relocations, bound at load.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
    build deb
(cd build/deb && cpack -B "$PWD/../package" >/dev/null)
scripts/windows.sh >/dev/null
(cd build/windows && cpack -B "$PWD/../package" >/dev/null)
ls "$PWD"/build/package/geocentric_*_amd64.deb
ls "$PWD"/build/package/geocentric-*-win64.zip
