#!/usr/bin/env bash
# Reproducible releases: the same sources, copied to a second place under another name, give
# byte-identical dist/ files (the Debian package, the Windows installer and zip, the browser page).
# scripts/package.sh runs in the copy, in another time zone (UTC+14) and under umask 077, and its
# SHA256SUMS is compared with the one the tree's own run left in dist/. The copy's release build
# leaves out the tests and benchmarks, which are not shipped.
#
# Usage: reproducible_test.sh <source tree>
# Exit code 0: the files are the same; 1: some differ; 77: git, the tools of the packages, or the
# tree's dist/SHA256SUMS are missing.
set -uo pipefail
tree=$(cd "$1" && pwd)
. "$(dirname "$0")/../support/artifacts.sh"
need_tools reproducible git makensis zip cpack x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix
sums=$tree/dist/SHA256SUMS
need_artifact reproducible "$sums" scripts/package.sh
if [ -n "$(git -C "$tree" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "NOTE: the tree has uncommitted changes; the copy takes the files as they are now"
fi
# The sources changed since dist/ was made? Then the comparison says nothing.
newest=$(cd "$tree" && git ls-files -z | xargs -0 stat -c '%Y %n' 2>/dev/null | sort -n | tail -n 1)
need_condition reproducible "${newest#* } is newer than dist/SHA256SUMS: run scripts/package.sh first" \
    test "${newest%% *}" -le "$(stat -c %Y "$sums")"

# The second run's zone: one whose date at noon UTC is another day. Without the zone's file TZ would
# silently be UTC, and the run would prove nothing about zones.
zone=Pacific/Kiritimati
need_condition reproducible "the time zone $zone is not installed (tzdata)" \
    test "$(TZ=$zone date -d "2020-01-01 12:00 UTC" +%z)" = +1400

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-again.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/second/place/vorla-copy
mkdir -p "$copy"
# The tracked files as a checkout under umask 077 has them (no group or other bits).
(cd "$tree" && git ls-files -z | tar --null -T - -cf -) | (umask 077 && tar --no-same-permissions -xf - -C "$copy")
git -C "$copy" init -q 2>/dev/null
echo "reproducible: scripts/package.sh in $copy, TZ=$zone, umask 077"
start=$(date +%s)
if ! (cd "$copy" && umask 077 && export TZ=$zone &&
    VORLA_RELEASE_ARGS="-DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF" scripts/package.sh >"$work/package.log" 2>&1); then
    tail -n 30 "$work/package.log"
    echo "FAIL: scripts/package.sh failed in the copy"
    exit 1
fi
echo "reproducible: the copy's package run took $(($(date +%s) - start)) s"
if diff -u "$sums" "$copy/dist/SHA256SUMS"; then
    echo "PASS: the second run gives the same $(wc -l <"$sums") files:"
    sed 's/^/  /' "$sums"
    exit 0
fi
echo "FAIL: the files above differ between $tree/dist and $copy/dist"
exit 1
