# Shared by the shell tests: named checks that count failures, retrying with a deadline, and a
# scratch folder and a program that go away however the test ends.
# Sourced after scripts/lib.sh; a test ends with `finish_checks`.

work=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# Retries a command for up to 10 seconds until it succeeds.
eventually() {
    local tries=0
    until "$@"; do
        ((tries++ < 100)) || return 1
        sleep 0.1
    done
}

finish_checks() {
    echo "$failures failed"
    ((failures == 0))
}
