#!/usr/bin/env bash
# `cmake --install --strip` of a build tree into a scratch root: stripped programs, vorla-render
# installed, the xscreensaver hack a link to bin/vorla (not a second copy), its description where
# xscreensaver reads it, man pages, documentation, desktop entries, metainfo and icons in place,
# and every path a desktop entry names installed.
#
# Usage: install_layout_test.sh <build dir> <scratch dir>
# Exit code 0: all checks passed; 1: a check failed; 77: readelf is not installed.
set -uo pipefail
build=$1 scratch=$2
. "$(dirname "$0")/../support/artifacts.sh"
need_tools install_layout readelf
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
# The tree's own prefix: the desktop entries and man pages name paths under it.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if ! DESTDIR=$scratch cmake --install "$build" --strip >"$scratch.log" 2>&1; then
    cat "$scratch.log"
    echo "FAIL: cmake --install --strip"
    exit 1
fi
root=$scratch$prefix

for program in vorla vorla-render; do
    file=$root/bin/$program
    if [ ! -x "$file" ] || [ -L "$file" ]; then
        fail "bin/$program is not an installed program"
    elif readelf -S "$file" | grep -qE '\.symtab|\.debug_|\.comment'; then
        fail "bin/$program is not stripped"
    else
        pass "bin/$program installed and stripped ($(stat -c %s "$file") bytes)"
    fi
done

hack=$root/libexec/xscreensaver/vorla
if [ -L "$hack" ] && [ "$(readlink "$hack")" = ../../bin/vorla ] && [ "$hack" -ef "$root/bin/vorla" ]; then
    pass "libexec/xscreensaver/vorla is the link ../../bin/vorla"
else
    fail "libexec/xscreensaver/vorla is not a link to ../../bin/vorla ($(ls -l "$hack" 2>&1))"
fi

for file in share/xscreensaver/config/vorla.xml share/man/man6/vorla.6.gz share/man/man1/vorla-render.1.gz \
    share/doc/vorla/README.md share/doc/vorla/NEWS.md share/doc/vorla/copyright share/doc/vorla/changelog.gz \
    share/applications/screensavers/vorla.desktop share/icons/hicolor/16x16/apps/vorla.png \
    share/icons/hicolor/24x24/apps/vorla.png share/icons/hicolor/256x256/apps/vorla.png \
    share/icons/hicolor/scalable/apps/vorla.svg; do
    [ -s "$root/$file" ] || fail "$file is not installed"
done
for file in "$root"/share/man/man*/*.gz "$root"/share/doc/vorla/*.gz; do
    gzip -t "$file" 2>/dev/null || fail "${file#"$root"/} is not a gzip file"
done
ls "$root"/share/applications/*.desktop >/dev/null 2>&1 || fail "no desktop entry for the setup dialog"
ls "$root"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no metainfo"

# Every absolute path in Exec/TryExec is a file of the installation.
for entry in "$root"/share/applications/*.desktop "$root"/share/applications/screensavers/*.desktop; do
    for path in $(sed -nE 's/^(Try)?Exec=(\/[^ ]*).*/\2/p' "$entry"); do
        [ -x "$scratch$path" ] || fail "$(basename "$entry") names $path, which is not installed"
    done
done

# Nothing else is big: one copy of the saver.
big=$(find "$scratch" -type f -size +512k ! -path "$root/bin/*" | sed "s|^$scratch||")
[ -z "$big" ] && pass "no other large file installed" || fail "large files besides bin/: $big"

if [ "$failures" -gt 0 ]; then
    echo "install_layout: $failures check(s) failed"
    exit 1
fi
rm -rf "$scratch" "$scratch.log"
echo "install_layout: all checks passed"
