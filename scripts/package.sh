#!/usr/bin/env bash
# Builds every release artifact into dist/: the Debian package, the Windows installer, a zip of
# both Windows savers, vorla-render.exe, README.txt and LICENSE.txt, the browser page (dist/web, where Emscripten
# is installed), and SHA256SUMS of them all.
# Usage: scripts/package.sh [all|deb|windows]   (deb and windows remake only their part)
# The same commit gives the same files, wherever it is checked out, whenever it is built and in any
# time zone and umask: every date in them is the release date of cmake/version.cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
# Whatever the builder's umask, every directory and file made here (the .deb's tree among them) gets
# the usual modes.
umask 022
what=${1:-all}
case "$what" in all | deb | windows) ;; *) echo "package.sh: unknown part '$what' (all, deb or windows)" >&2; exit 2 ;; esac
scripts/install-deps.sh test
# VORLA_RELEASE_ARGS: more cmake arguments for the release tree (the reproducibility test leaves
# out the tests there); they change nothing that is shipped.
# shellcheck disable=SC2086
scripts/build.sh release ${VORLA_RELEASE_ARGS:-}
release=build/release
files=$release/packaging
version=$(cat "$files/windows/version.txt")
date=$(sed -n 's/^set(VORLA_RELEASE_DATE \([0-9-]*\).*/\1/p' cmake/version.cmake)
SOURCE_DATE_EPOCH=$(date -u -d "$date 12:00" +%s)
export SOURCE_DATE_EPOCH
mkdir -p dist

if [ "$what" != windows ]; then
    rm -f dist/vorla_*.deb
    cpack --config "$release/CPackConfig.cmake" >"$release/packages.log" || { cat "$release/packages.log"; exit 1; }
    cp "$release/packages/vorla_${version}_$(dpkg --print-architecture).deb" dist/
fi

if [ "$what" != deb ]; then
    scripts/build-windows.sh
    # The savers as shipped: stripped of the debugging information the build trees keep.
    scr64=$PWD/$files/windows/win64/vorla.scr scr32=$PWD/$files/windows/win32/vorla.scr
    mkdir -p "$(dirname "$scr64")" "$(dirname "$scr32")"
    x86_64-w64-mingw32-strip -o "$scr64" build/win64/src/host/win32/vorla.scr
    i686-w64-mingw32-strip -o "$scr32" build/win32/src/host/win32/vorla.scr
    render32=$PWD/$files/windows/vorla-render.exe
    i686-w64-mingw32-strip -o "$render32" build/render32/src/tools/vorla-render.exe
    # The Components page's "Space required" counts the uninstaller, whose size is known once
    # makensis has made it: a first run learns it (and changes nothing of the uninstaller), the
    # second makes the installer.
    uninstaller_size=$PWD/$files/windows/uninstaller-size.txt
    nsis=(makensis -V2 -WX -DSCR64="$scr64" -DSCR32="$scr32" -DUNINSTALLER_SIZE_FILE="$uninstaller_size"
        -DUNINSTALLER_INFO="$PWD/$files/uninstaller_info")
    rm -f "$uninstaller_size"
    "${nsis[@]}" -DINSTALLED_KB64=0 -DINSTALLED_KB32=0 -DOUTFILE="$PWD/$files/windows/first-run-setup.exe" \
        "$files/windows/vorla.nsi"
    rm -f "$files/windows/first-run-setup.exe"
    uninstaller=$(cat "$uninstaller_size")
    kb() { stat -c %s "$@" | awk -v more="$uninstaller" '{ s += $1 } END { print int((s + more + 1023) / 1024) }'; }
    texts=("$files/windows/README.txt" "$files/windows/LICENSE.txt")
    "${nsis[@]}" -DINSTALLED_KB64="$(kb "$scr64" "$scr32" "${texts[@]}")" -DINSTALLED_KB32="$(kb "$scr32" "${texts[@]}")" \
        -DOUTFILE="$PWD/$files/windows/vorla-$version-setup.exe" "$files/windows/vorla.nsi"
    [ "$(cat "$uninstaller_size")" = "$uninstaller" ] ||
        { echo "package.sh: the uninstaller's size changed between the two makensis runs" >&2; exit 1; }
    rm -f dist/vorla-*-setup.exe dist/vorla-*-windows.zip
    cp "$files/windows/vorla-$version-setup.exe" dist/

    # The zip: one folder, the files dated on the release day, with fixed modes, in a fixed order, so
    # the same sources give the same zip.
    stage=$files/windows/zip
    top=vorla-$version-windows
    rm -rf "$stage"
    mkdir -p "$stage/$top/win64" "$stage/$top/win32"
    cp "$scr64" "$stage/$top/win64/vorla.scr"
    cp "$scr32" "$stage/$top/win32/vorla.scr"
    cp "$render32" "$stage/$top/vorla-render.exe"
    cp "$files/windows/README.txt" "$files/windows/LICENSE.txt" "$stage/$top/"
    find "$stage/$top" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
    find "$stage/$top" -exec touch -d "$date 12:00 UTC" {} +
    rm -f "$files/windows/$top.zip"
    # zip stores local time: in UTC the entries carry the release day whatever the builder's zone.
    (cd "$stage" && find "$top" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "../$top.zip" -@)
    cp "$files/windows/$top.zip" dist/
fi

# The browser page, where Emscripten is installed.
if [ "$what" = all ] && command -v emcc >/dev/null; then scripts/build-web.sh >/dev/null; fi

# Checksums of what dist/ holds now, the page's files included.
(cd dist && rm -f SHA256SUMS && find . -type f ! -name 'SHA256SUMS*' -printf '%P\n' | LC_ALL=C sort |
    xargs -r -d '\n' sha256sum >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS)
echo "package.sh: in dist/:"
find dist -maxdepth 1 -type f -printf '  %-32f %9s bytes\n' | sort
