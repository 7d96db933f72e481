#!/usr/bin/env bash
# Builds the packages again from a clone of this checkout in another folder, some minutes after
# the first build, and checks that they are the same bytes: every timestamp in them comes from
# the last commit, none from the clock or the folder.
# Usage: reproducible_test.sh DEB ZIP SETUP (built by scripts/package.sh from this checkout's HEAD)
set -uo pipefail
deb=$1
zip=$2
setup=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
source "$here/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$here/support/checks.sh"

clone=$work/elsewhere/geocentric
git clone -q "$here/.." "$clone"
# freeglut for mingw is an input of the build, not an output: the clone uses the one built here.
mkdir -p "$clone/build"
ln -s "$here/../build/windows-dependencies" "$clone/build/windows-dependencies"
second_deb=$("$clone/scripts/package.sh" | tail -n 1)
second_windows=$("$clone/scripts/package.sh" windows)
second_zip=$(grep '\.zip$' <<<"$second_windows")
second_setup=$(grep -- '-setup\.exe$' <<<"$second_windows")

same_bytes() {
    cmp -s "$1" "$2" || { sha256sum "$1" "$2"; return 1; }
}
check "the Debian package built elsewhere, later, is the same bytes" same_bytes "$deb" "$second_deb"
check "the zip built elsewhere, later, is the same bytes" same_bytes "$zip" "$second_zip"
check "the installer built elsewhere, later, is the same bytes" same_bytes "$setup" "$second_setup"
sha256sum "$deb" "$zip" "$setup"
ls -l "$deb" "$zip" "$setup"
finish_checks
