#!/usr/bin/env bash
# Clean Debian systems for checking the source package as Debian checks it, unpacked from
# tarballs that mmdebstrap makes once from the system's Debian mirror and keeps in
# build/debian-chroots (delete one to make it again):
#   scripts/debian_chroot.sh tarball DIST KIND   prints the path of DIST's tarball of KIND, made
#                                                if missing: buildd (build-essential, for sbuild
#                                                and autopkgtest) or minbase (for piuparts)
#   scripts/debian_chroot.sh sbuild DIST DSC      builds the source package DSC in DIST's buildd
#                                                chroot with the suite and without the network,
#                                                into build/sbuild/DIST; prints the .changes
# DIST is bookworm or trixie; trixie's build is also checked by its lintian, pedantic. sbuild's
# unshare mode runs as any user with subordinate IDs, which this gives root when it has none.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source scripts/lib.sh
umask 0022

chroots=$PWD/build/debian-chroots

# tarball DIST KIND: the path of the tarball, made first if it is not there.
tarball() {
    local dist=$1 kind=$2 name extension path part
    case "$dist" in bookworm | trixie) ;; *) echo "Unknown release $dist: bookworm or trixie" >&2; return 2 ;; esac
    case "$kind" in
        buildd) name=$dist-buildd extension=tar ;;
        # piuparts unpacks its base with gzip.
        minbase) name=$dist-minbase extension=tar.gz ;;
        *) echo "Unknown kind of chroot $kind: buildd or minbase" >&2; return 2 ;;
    esac
    path=$chroots/$name.$extension
    # mmdebstrap tells a tarball from a folder by the name's ending.
    part=$chroots/$name.part.$extension
    if [ ! -s "$path" ]; then
        ensure_packages mmdebstrap uidmap
        mkdir -p "$chroots"
        echo "Making the $dist $kind chroot tarball (once; kept in build/debian-chroots)" >&2
        mmdebstrap --quiet --variant="$kind" --mode=unshare "$dist" "$part" "$(debian_mirror)" >&2 ||
            { rm -f "$part"; return 1; }
        mv "$part" "$path"
    fi
    echo "$path"
}

# Unshare mode maps the user's IDs to a subordinate range; root has none on a fresh system.
ensure_subordinate_ids() {
    local user
    user=$(id -un)
    grep -q "^$user:" /etc/subuid 2>/dev/null && grep -q "^$user:" /etc/subgid 2>/dev/null && return 0
    as_root usermod --add-subuids 100000-165535 --add-subgids 100000-165535 "$user"
}

sbuild_in() {
    local dist=$1 dsc=$2 out=$PWD/build/sbuild/$1 chroot
    ensure_packages sbuild uidmap
    ensure_subordinate_ids
    chroot=$(tarball "$dist" buildd)
    rm -rf "$out"
    mkdir -p "$out"
    # The .changes names the changelog's distribution, as an upload would; the chroot is the
    # release's. Debian 13's lintian, run in its chroot, checks against the current policy;
    # Debian 12's knows only an older one.
    local lint=--no-run-lintian
    [ "$dist" != trixie ] || lint=--run-lintian
    sbuild --chroot-mode=unshare --chroot="$chroot" --dist="$(dpkg-parsechangelog -S Distribution)" \
        --arch=amd64 --jobs="$(nproc)" --build-dir="$out" --no-source --no-run-piuparts \
        --no-run-autopkgtest "$lint" --lintian-opts="--pedantic --info" \
        --quiet "$dsc" >"$out/sbuild.out" 2>&1 ||
        { grep -hE '^[0-9]+: FAIL|\*\*\*Failed|error:' "$out"/*_amd64.build | tail -n 30 >&2
          tail -n 20 "$out/sbuild.out" >&2
          echo "sbuild failed for $dist: build/sbuild/$dist" >&2; return 1; }
    ls "$out"/*_amd64.changes
}

case "${1:-}" in
    tarball) tarball "${2:?DIST}" "${3:?KIND}" ;;
    sbuild) sbuild_in "${2:?DIST}" "${3:?DSC}" ;;
    *)
        echo "usage: scripts/debian_chroot.sh tarball DIST buildd|minbase | sbuild DIST DSC" >&2
        exit 2
        ;;
esac
