#!/usr/bin/env bash
# Packaging fetches freeglut's source and installs build dependencies through apt configuration
# of its own, and must leave the system's as it was.
# Usage: apt_configuration.sh record FILE | compare FILE
set -euo pipefail
configuration() { find /etc/apt -type f -print0 | sort -z | xargs -0 sha256sum; }
case "$1" in
    record) configuration >"$2" ;;
    compare)
        if diff "$2" <(configuration); then
            echo "ok: /etc/apt is as it was"
        else
            echo "FAIL: packaging changed /etc/apt"
            exit 1
        fi
        ;;
    *) echo "usage: apt_configuration.sh record FILE | compare FILE" >&2; exit 2 ;;
esac
