#!/bin/sh
# Runs a program that must refuse its input: it must end by itself with exit status 1 (not succeed,
# not crash on a signal), say why on stderr in the words expected, and write no output.
# Usage: expect_refusal.sh <expected message (extended regular expression)> <output path> <command>...
set -u
expected=$1
output=$2
shift 2
rm -f "$output" "$output.tmp"
err=$(mktemp)
trap 'rm -f "$err"' EXIT
"$@" 2>"$err"
rc=$?
cat "$err" >&2
[ "$rc" -eq 1 ] || { echo "FAIL: exit status $rc, expected 1" >&2; exit 1; }
grep -Eq -- "$expected" "$err" || { echo "FAIL: stderr does not say: $expected" >&2; exit 1; }
[ "$(wc -l <"$err")" -eq 1 ] || { echo "FAIL: more than one line on stderr" >&2; exit 1; }
for f in "$output" "$output.tmp"; do
    [ ! -e "$f" ] || { echo "FAIL: $f was written" >&2; exit 1; }
done
echo "refused as expected"
