#!/usr/bin/env bash
# The scripts' apt wait while another apt or dpkg holds its locks (unattended upgrades on a new
# desktop), and say what apt said when it fails. Needs root, since it holds apt's own locks.
# Usage: apt_locks_test.sh
set -uo pipefail
# shellcheck source=../scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
# shellcheck source=support/checks.sh
source "$(dirname "$0")/support/checks.sh"
[ "$(id -u)" -eq 0 ] || { echo "not run: holding apt's locks needs root"; exit 0; }

# hold_lock FILE SECONDS: holds apt's kind of lock (fcntl's) on FILE for SECONDS, in the
# background, as $holder; returns once it is held.
hold_lock() {
    rm -f "$work/held"
    perl -MFcntl -e '
        my ($path, $seconds, $held) = @ARGV;
        open(my $file, "+<", $path) or die "$path: $!";
        my $lock = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
        fcntl($file, F_SETLK, $lock) or die "lock: $!";
        open(my $told, ">", $held) or die; close $told;
        sleep $seconds;' "$1" "$2" "$work/held" &
    holder=$!
    eventually test -e "$work/held"
}
release_lock() { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; }

# waits_for LOCK ARGUMENTS...: apt_get with ARGUMENTS succeeds, after LOCK, held 3 s, is let go.
waits_for() {
    local lock=$1 started
    shift
    hold_lock "$lock" 3
    started=$SECONDS
    apt_get "$@" 2>"$work/said" || { cat "$work/said"; release_lock; return 1; }
    release_lock
    ((SECONDS - started >= 2)) || { echo "it did not wait: $((SECONDS - started)) s"; return 1; }
}
check "an install waits for dpkg's lock" \
    waits_for /var/lib/dpkg/lock-frontend install -y --no-upgrade apt
check "an update waits for the package lists' lock" waits_for /var/lib/apt/lists/lock update

# fails_saying PATTERN ARGUMENTS...: apt_get with ARGUMENTS fails, and its standard error holds a
# line matching PATTERN (extended) and the status.
fails_saying() {
    local pattern=$1
    shift
    ! apt_get "$@" 2>"$work/said" || { echo "it succeeded"; return 1; }
    grep -qE "$pattern" "$work/said" && grep -q "^apt-get $1 failed with status 100$" "$work/said" ||
        { cat "$work/said"; return 1; }
}
check "a failed install says what apt said" \
    fails_saying '^E: Unable to locate package geocentric-no-such-package$' \
    install -y geocentric-no-such-package
hold_lock /var/lib/dpkg/lock-frontend 30
APT_LOCK_SECONDS=1 check "a lock held past the wait says so" \
    fails_saying "^E: Unable to acquire the dpkg frontend lock" install -y --no-upgrade apt
release_lock

finish_checks
