#!/usr/bin/env bash
# Our profile functions answer as Windows' do: profile_answers.cpp, built once against our emulated
# functions and once cross-compiled against Windows' and run under Wine, reads, replaces, adds and
# removes keys in a table of files (LF, CRLF, CR only, mixed endings, a carriage return inside a
# value, each in bytes and in UTF-16 LE with its mark, and UTF-16 files of five lines with 600,000
# U+0A0A or 1.1 million U+300A in a comment), and the two must print the same answers, line by line.
#
# Usage: profile_wine_test.sh <profile_answers>
# Exit code 0: every file agrees; 1: one differs; 77: Wine or mingw-w64 is not installed.
set -uo pipefail
ours=$(realpath -m "$1")
compiler=x86_64-w64-mingw32-g++-posix
. "$(dirname "$0")/../support/artifacts.sh"
need_tools profile_wine wine wineboot wineserver iconv "$compiler"
[ -x "$ours" ] || { echo "profile_wine: $ours is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-profile-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINELOADER WINESERVER DISPLAY
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$compiler" -std=c++20 -O1 -static "$(dirname "$0")/profile_answers.cpp" -o "$work/profile_answers.exe" || exit 1
echo "profile_wine: preparing a Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w

# name and text (printf's %b escapes); each file is tried as bytes and as UTF-16 LE with its mark.
cases=(
    "lf" '[Screen Saver.Vorla]\nNumPts=3\nDensity=41\nType=2\n'
    "crlf" '[Screen Saver.Vorla]\r\nNumPts=3\r\nDensity=41\r\nType=2\r\n'
    "cr" '[Screen Saver.Vorla]\rNumPts=3\rDensity=41\rType=2\r'
    "cr-no-last-ending" '[Screen Saver.Vorla]\rNumPts=3\rDensity=41\rType=2'
    "cr-after-header" '[Screen Saver.Vorla]\rNumPts=3\nDensity=41\nType=2\n'
    "mixed" '; mine\r\n[Screen Saver.Vorla]\rNumPts=3\rDensity=41\nType=2\r; end\r[Other]\nB=2\r\n'
    "cr-cr-lf-and-lf-cr" '[Screen Saver.Vorla]\r\r\nNumPts=3\n\rDensity=41\r\r\nType=2\r\n'
    "cr-inside-values" '[Screen Saver.Vorla]\nNumPts=\rExtra=3\nDensity=4\rOther=1\nType=2 \r \n'
    "cr-in-a-comment" '[Screen Saver.Vorla]\n; a note\rNumPts=3\nDensity=41\n'
    "blank-lines-of-each-ending" '\n\r\r\n[Screen Saver.Vorla]\n\n\rNumPts=3\r\r\rDensity=41\n\n\nType=2'
)

cd "$work" || exit 1
check() { # check <name>: case.ini holds the file
    local name=$1
    cp case.ini wine.ini
    cp case.ini ours.ini
    wine ./profile_answers.exe ./wine.ini 2>/dev/null | tr -d '\r' >wine.txt
    "$ours" ./ours.ini >ours.txt 2>&1
    if [ ! -s wine.txt ]; then
        fail "$name: Wine gave no answers"
    elif diff -u wine.txt ours.txt >diff.txt; then
        pass "$name: $(grep -c . wine.txt) answers agree"
    else
        fail "$name: the answers differ from Wine's (-Wine +ours):"
        head -40 diff.txt
    fi
}

for ((i = 0; i < ${#cases[@]}; i += 2)); do
    name=${cases[i]} text=${cases[i + 1]}
    printf %b "$text" >case.ini
    check "$name, bytes"
    { printf '\xff\xfe'; printf %b "$text" | iconv -f UTF-8 -t UTF-16LE; } >case.ini
    check "$name, UTF-16 LE"
done

# Five lines, one of them a comment of 600,000 U+0A0A or 1.1 million U+300A: more than a million
# bytes 0x0A, but no line ending.
for big in "600000 e0a88a U+0A0A" "1100000 e3808a U+300A"; do
    read -r count utf8 name <<<"$big"
    {
        printf '\xff\xfe'
        { printf '[Screen Saver.Vorla]\r\nNumPts=3\r\n;'
          yes "$(printf %b "\\x${utf8:0:2}\\x${utf8:2:2}\\x${utf8:4:2}")" | head -n "$count" | tr -d '\n'
          printf '\r\nDensity=41\r\nType=2\r\n'; } | iconv -f UTF-8 -t UTF-16LE
    } >case.ini
    check "$count $name in a comment, UTF-16 LE"
done

[ "$failures" -eq 0 ] || { echo "profile_wine: $failures failed"; exit 1; }
echo "profile_wine: all passed"
