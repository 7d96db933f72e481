#!/usr/bin/env bash
# Builds the packages into build/package and prints their paths, one a line, the last line the
# package asked for:
#   scripts/package.sh           the Debian package, from the source package in debian/: the
#                                source package (build/package/geocentric_<version>.dsc and its
#                                tarball), unpacked and built by dpkg-buildpackage in build/deb,
#                                without the suite (the test command runs it):
#                                build/package/geocentric_<version>_amd64.deb
#   scripts/package.sh source    the source package alone: build/package/geocentric_<version>.dsc
#                                and its tarball
#   scripts/package.sh sbuild DIST
#                                the same source package built by sbuild in a clean chroot of
#                                Debian's DIST (bookworm or trixie), with no network and with the
#                                suite, into build/sbuild/DIST (see scripts/debian_chroot.sh)
#   scripts/package.sh windows   the Windows zip and installer, cross-built with mingw-w64 in
#                                build/windows-package (scripts/windows.sh):
#                                build/package/geocentric-<version>-win64.zip and
#                                build/package/geocentric-<version>-win64-setup.exe
# The Debian build's dependencies are installed through a package of their own,
# geocentric-build-deps: `sudo apt purge geocentric-build-deps && sudo apt autoremove --purge`
# takes them away again, but for those that installed packages suggest (the README says which).
# Otherwise the system's apt configuration is left as it was.
# Every timestamp in the Debian package comes from debian/changelog, and in the Windows ones from
# SOURCE_DATE_EPOCH (unset, the last commit's time, or with no git the changelog's date), so that
# two builds of one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source scripts/lib.sh
# The package's bytes must not depend on who builds it: Debian 13 gives users umask 0002.
umask 0022

# What building the Debian package needs: dpkg-dev, which reads debian/control, and the source's
# version.
prepare_debian_build() {
    ensure_packages dpkg-dev
    version=$(dpkg-parsechangelog -S Version)
}

# The build dependencies of debian/control (and build-essential, which every source package may
# take as given), without the suite's, as one package that depends on them; installed, it marks
# them as installed for it alone.
install_build_dependencies() {
    local folder=build/build-deps depends
    dpkg-checkbuilddeps -P nocheck 2>/dev/null && return 0
    depends=$(perl -MDpkg::Control::Info -MDpkg::Deps -e '
        my $source = Dpkg::Control::Info->new("debian/control")->get_source();
        print deps_parse($source->{"Build-Depends"}, build_dep => 1, reduce_arch => 1,
                         host_arch => $ARGV[0], reduce_profiles => 1,
                         build_profiles => ["nocheck"]);' "$(dpkg --print-architecture)")
    rm -rf "$folder"
    mkdir -p "$folder/geocentric-build-deps/DEBIAN"
    cat >"$folder/geocentric-build-deps/DEBIAN/control" <<EOF
Package: geocentric-build-deps
Version: $version
Architecture: all
Maintainer: $(dpkg-parsechangelog -S Maintainer)
Depends: build-essential, dpkg-dev, $depends
Description: what building geocentric's Debian package needs
 Installed by geocentric's scripts/package.sh. Purge it, then autoremove, to take
 the build dependencies away again.
EOF
    dpkg-deb --root-owner-group -b "$folder/geocentric-build-deps" "$folder/geocentric-build-deps.deb" >/dev/null
    echo "Installing geocentric-build-deps: ${depends//$'\n'/ }"
    apt_get update
    apt_get install -y --no-install-recommends "$PWD/$folder/geocentric-build-deps.deb"
}

# The source package, made from a copy of the tree without the builds and version control.
source_package() {
    local stage=build/source
    rm -rf "$stage"
    mkdir -p "$stage/geocentric-$version"
    tar -c --exclude=./build --exclude=./.git . | tar -x -C "$stage/geocentric-$version"
    (cd "$stage" && dpkg-source -b "geocentric-$version" >/dev/null)
    mkdir -p build/package
    cp "$stage/geocentric_$version.dsc" "$stage/geocentric_$version.tar.xz" build/package/
    echo "$PWD/build/package/geocentric_$version.dsc"
}

case "${1:-deb}" in
    deb)
        # dpkg-dev reads debian/control; the build-deps package then holds it like the rest.
        dpkg_dev_was_there=
        package_installed dpkg-dev && dpkg_dev_was_there=1
        prepare_debian_build
        install_build_dependencies
        [ -n "$dpkg_dev_was_there" ] || as_root apt-mark auto dpkg-dev >/dev/null
        dsc=$(source_package)
        rm -rf build/deb
        mkdir build/deb
        dpkg-source -q -x "$dsc" "build/deb/geocentric-$version" >/dev/null
        (cd "build/deb/geocentric-$version" &&
            DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck \
                dpkg-buildpackage -b -uc -us >../dpkg-buildpackage.log 2>&1) ||
            { tail -n 40 build/deb/dpkg-buildpackage.log >&2; exit 1; }
        cp "build/deb/geocentric_${version}_amd64.deb" build/package/
        echo "$dsc"
        echo "$PWD/build/package/geocentric_${version}_amd64.deb"
        ;;
    source)
        prepare_debian_build
        source_package
        ;;
    sbuild)
        dist=${2:?usage: scripts/package.sh sbuild bookworm|trixie}
        prepare_debian_build
        dsc=$(source_package)
        scripts/debian_chroot.sh sbuild "$dist" "$dsc"
        ;;
    windows)
        SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(source_date_epoch)}
        export SOURCE_DATE_EPOCH
        scripts/windows.sh package >/dev/null
        (cd build/windows-package && cpack -B "$PWD/../package" >/dev/null)
        ls "$PWD"/build/package/geocentric-*-win64.zip "$PWD"/build/package/geocentric-*-win64-setup.exe
        ;;
    *)
        echo "usage: scripts/package.sh [source | sbuild DIST | windows]" >&2
        exit 2
        ;;
esac
