#!/bin/sh
# Debian's makensis, writing a 64-bit installer (its amd64-unicode stubs) like the program it
# installs; CPack has no setting of its own for the target.
exec makensis "-XTarget amd64-unicode" "$@"
