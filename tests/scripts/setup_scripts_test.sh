#!/usr/bin/env bash
# scripts/run.sh then scripts/test.sh, in that order, in a fresh copy of the tree: run.sh makes
# build/release without the tests and benchmarks (and, with no display, renders its sample); the
# configure step of test.sh (scripts/test.sh --configure-only) must then have both trees configured
# with the tests, the release tree with the benchmarks, and the end-to-end tests registered.
#
# Usage: setup_scripts_test.sh <source tree>
# Exit code 0: all checks passed; 1: a check failed; 77: git is not installed.
set -uo pipefail
tree=$(cd "$1" && pwd)
. "$tree/tests/support/artifacts.sh"
need_tools setup_scripts git cmake
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-setup-scripts.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/vorla
mkdir -p "$copy"
# The tracked files as they are in the tree (a fresh clone's, with the tree's changes).
(cd "$tree" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$copy"
cached() { sed -n "s/^$2:BOOL=//p" "$copy/build/$1/CMakeCache.txt" 2>/dev/null; }

export VORLA_JOBS=${VORLA_JOBS:-4}
echo "setup_scripts: scripts/run.sh in $copy (no display)"
if (cd "$copy" && env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh >"$work/run.log" 2>&1); then
    pass "scripts/run.sh: $(tail -n 2 "$work/run.log" | head -n 1)"
else
    tail -n 20 "$work/run.log"
    fail "scripts/run.sh failed"
fi
[ "$(cached release VORLA_BUILD_TESTS)" = OFF ] && [ -s "$copy/out/sample.png" ] &&
    pass "run.sh made build/release without the tests and rendered out/sample.png" ||
    fail "run.sh's build/release: VORLA_BUILD_TESTS '$(cached release VORLA_BUILD_TESTS)', sample $(ls "$copy/out" 2>&1)"

if (cd "$copy" && scripts/test.sh --configure-only >"$work/test.log" 2>&1); then
    pass "scripts/test.sh --configure-only"
else
    tail -n 20 "$work/test.log"
    fail "scripts/test.sh --configure-only failed"
fi
for setting in "release VORLA_BUILD_TESTS" "release VORLA_BUILD_BENCH" "asan VORLA_BUILD_TESTS"; do
    read -r kind name <<<"$setting"
    [ "$(cached "$kind" "$name")" = ON ] && pass "after test.sh's configure step, build/$kind has $name ON" ||
        fail "after test.sh's configure step, build/$kind has $name '$(cached "$kind" "$name")'"
done
found=$(ctest --test-dir "$copy/build/release" -N -L integration 2>/dev/null | sed -n 's/^Total Tests: //p')
[ "${found:-0}" -gt 0 ] && pass "build/release registers $found end-to-end tests" ||
    fail "build/release registers no end-to-end test"

if [ "$failures" -gt 0 ]; then
    echo "setup_scripts: $failures check(s) failed"
    exit 1
fi
echo "setup_scripts: all checks passed"
