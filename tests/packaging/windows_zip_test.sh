#!/usr/bin/env bash
# The Windows zip as scripts/package.sh makes it: one folder holding both savers, vorla-render.exe,
# README.txt and LICENSE.txt; both texts with CRLF line ends throughout; the README tells what a user
# meets first (extract first, where a .scr must stay, administrator rights for System32, what /a
# does, SmartScreen's warning about unsigned files).
#
# Usage: windows_zip_test.sh <zip> <version>
# Exit code 0: all checks passed; 1: a check failed; 77: unzip or the zip is missing.
set -uo pipefail
zip=$1 version=$2
. "$(dirname "$0")/../support/artifacts.sh"
need_tools windows_zip unzip
need_artifact windows_zip "$zip" scripts/package.sh
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

top=vorla-$version-windows
files=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
want="$top/LICENSE.txt $top/README.txt $top/vorla-render.exe $top/win32/vorla.scr $top/win64/vorla.scr "
[ "$files" = "$want" ] && pass "the zip holds $want" || fail "the zip holds '$files', not '$want'"
for text in README.txt LICENSE.txt; do
    body=$(unzip -p "$zip" "$top/$text" | od -An -c | tr -s ' \n' ' ')
    lines=$(unzip -p "$zip" "$top/$text" | grep -c '')
    crlf=$(unzip -p "$zip" "$top/$text" | grep -c $'\r$')
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] && pass "$text: all $lines lines end in CRLF" ||
        fail "$text: $crlf of $lines lines end in CRLF"
    [ -n "$body" ] || fail "$text is empty"
done
readme=$(unzip -p "$zip" "$top/README.txt" | tr -d '\r')
for phrase in "Extract the archive first" "stays where it was installed from" "administrator rights" \
    "vorla.scr /a" "SmartScreen" "not signed"; do
    grep -qF "$phrase" <<<"$readme" && pass "README.txt: '$phrase'" || fail "README.txt does not say '$phrase'"
done

if [ "$failures" -gt 0 ]; then
    echo "windows_zip: $failures check(s) failed"
    exit 1
fi
echo "windows_zip: all checks passed"
