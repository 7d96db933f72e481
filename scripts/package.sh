#!/usr/bin/env bash
# Installs what packaging needs, builds geocentric in Release in build/deb with Debian's hardening
# flags, and writes the Debian package build/package/geocentric_<version>_amd64.deb. Prints its
# path.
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
ls "$PWD"/build/package/geocentric_*_amd64.deb
