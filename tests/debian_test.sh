#!/usr/bin/env bash
# Checks the source package as Debian checks its own, on Debian 12 (bookworm) and 13 (trixie):
#   - sbuild builds it in a clean chroot of each, without the network, with the suite;
#   - that release's lintian, pedantic, finds no error or warning, and every override says why;
#   - blhc finds the hardening flags on every compiler line, hardening-check in the program;
#   - piuparts installs and purges it cleanly;
#   - autopkgtest runs its tests on the installed package;
# and reprotest builds it twice under varied build paths, times, file orders, umasks, time zones,
# locales and the rest, which must give the same bytes.
# Usage: debian_test.sh DSC (made by scripts/package.sh)
set -uo pipefail
dsc=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../scripts/lib.sh
source "$root/scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$root/tests/support/checks.sh"
ensure_packages sbuild mmdebstrap uidmap piuparts autopkgtest reprotest faketime blhc devscripts \
    disorderfs

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
overrides=$root/debian/geocentric.lintian-overrides

# Each override follows a comment that says why.
overrides_say_why() {
    [ -e "$overrides" ] || return 0
    local bare
    bare=$(awk '/^#/ { said = 1; next } /^$/ { said = 0; next } !said { print } { said = 0 }' "$overrides")
    [ -z "$bare" ] || { echo "overrides without a reason: $bare"; return 1; }
}
check "every lintian override says why" overrides_say_why

# lintian's part of an sbuild log: the tags it printed, and whether it ran to the end.
lintian_tags() { sed -n '/^Running lintian/,/^I: Lintian run/p' "$1" | grep -E '^[EWIPXO]: '; }
lintian_quiet() {
    grep -q '^I: Lintian run was successful' "$1" && ! lintian_tags "$1" | grep -qE '^[EW]: ' ||
        { lintian_tags "$1"; return 1; }
}
# blhc_quiet DIST LOG: blhc reads the compiler lines of the build log; it exits 0 when none lacks
# a flag. Debian 12's dpkg adds neither -fstack-clash-protection nor -fcf-protection, which
# Debian 13's blhc asks of every build.
blhc_quiet() {
    local older=()
    [ "$1" != bookworm ] ||
        older=(--ignore-flag -fstack-clash-protection --ignore-flag -fcf-protection)
    blhc --all --debian --line-numbers "${older[@]}" "$2"
}
# Control-flow and branch protection are left out: Debian 12's dpkg does not add -fcf-protection,
# and on Debian 13, where every compiler line has it (blhc checks that), the C library's start
# files (Scrt1.o, crti.o) carry no CET note, so no program there has the one hardening-check looks
# for. Debian 13's hardening-check looks for it twice, once as branch protection.
hardened() {
    local unpacked=$work/$1-unpacked said left_out=(--nocfprotection)
    dpkg-deb -x "$2" "$unpacked"
    [[ "$(hardening-check --help 2>&1)" != *--nobranchprotection* ]] || left_out+=(--nobranchprotection)
    said=$(hardening-check --quiet "${left_out[@]}" "$unpacked/usr/games/geocentric") ||
        { echo "$said"; return 1; }
}

# piuparts_passes DIST TARBALL DEB: its log goes next to the package, its verdict here. Debian
# 13's debconf leaves its own scratch folder behind after any purge, not the package's.
piuparts_passes() {
    local log
    log=$(dirname "$3")/piuparts.log
    as_root piuparts --distribution="$1" --basetgz="$2" --mirror="$(debian_mirror)" \
        --no-upgrade-test --ignore=/var/cache/debconf/tmp.ci/ --logfile="$log" "$3" >/dev/null 2>&1 ||
        { tail -n 20 "$log"; return 1; }
}

# autopkgtest_passes DIST TARBALL CHANGES: in a chroot unpacked from the tarball, whose missing
# apt lists --apt-upgrade fetches; its output goes next to the package, its verdict here.
autopkgtest_passes() {
    local out
    out=$(dirname "$3")/autopkgtest
    autopkgtest --apt-upgrade --output-dir="$out" "$3" -- unshare --release "$1" --tarball "$2" \
        >"$out.log" 2>&1 || { tail -n 20 "$out.log"; return 1; }
    grep -E ' (PASS|FAIL|SKIP)' "$out/summary"
}

for dist in bookworm trixie; do
    echo "-- $dist"
    started=$SECONDS
    changes=$("$root/scripts/debian_chroot.sh" sbuild "$dist" "$dsc")
    check "sbuild builds it on $dist with the suite, without the network" test -n "$changes"
    [ -n "$changes" ] || continue
    out=$(dirname "$changes")
    log=$out/geocentric_${version}_amd64.build
    deb=$out/geocentric_${version}_amd64.deb
    if [ "$dist" = trixie ]; then
        check "trixie's lintian --pedantic: no error, no warning" lintian_quiet "$log"
        lintian_tags "$log"
    fi
    check "blhc finds the hardening flags on every compiler line" blhc_quiet "$dist" "$log"
    check "hardening-check finds them in the program" hardened "$dist" "$deb"
    echo "$dist: built in $((SECONDS - started)) s; $(sha256sum "$deb" | cut -d' ' -f1)  ${deb##*/}"

    started=$SECONDS
    minbase=$("$root/scripts/debian_chroot.sh" tarball "$dist" minbase)
    check "piuparts installs and purges it cleanly on $dist" piuparts_passes "$dist" "$minbase" "$deb"
    echo "$dist: piuparts took $((SECONDS - started)) s"

    started=$SECONDS
    buildd=$("$root/scripts/debian_chroot.sh" tarball "$dist" buildd)
    check "autopkgtest passes on $dist" autopkgtest_passes "$dist" "$buildd" "$changes"
    echo "$dist: autopkgtest took $((SECONDS - started)) s"
done

# Under libfaketime a future time breaks dpkg-source -x, so reprotest gets the unpacked tree.
echo "-- reprotest"
started=$SECONDS
tree=$work/reprotest/geocentric-$version
mkdir -p "$work/reprotest"
dpkg-source -q -x "$dsc" "$tree" >/dev/null
# reprotest_passes: its output in a log, and here its verdict and the packages' sums.
reprotest_passes() {
    local log=$work/reprotest/reprotest.log
    reprotest --store-dir="$work/reprotest/out" --min-cpus="$(nproc)" \
        --build-command 'DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -b --no-sign' \
        "$tree" '../*.deb' -- null >"$log" 2>&1 || { tail -n 40 "$log"; return 1; }
    sed -n '/^Reproduction successful/,$p' "$log" | grep -v '^='
}
check "two builds under reprotest's variations are the same bytes" reprotest_passes
echo "reprotest took $((SECONDS - started)) s"
finish_checks
