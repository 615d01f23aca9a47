#!/usr/bin/env bash
# Builds every release artifact into dist/: the Debian package, the Windows installer, a zip of
# both Windows savers with README.txt and LICENSE.txt, and SHA256SUMS.
# Usage: scripts/package.sh [all|deb|windows]   (deb and windows remake only their part)
# The Windows installer is also made as a 64-bit program (build/release/packaging/windows), for the
# Wine test where Wine runs no 32-bit programs; dist/ gets the 32-bit one, which runs everywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case "$what" in all | deb | windows) ;; *) echo "package.sh: unknown part '$what' (all, deb or windows)" >&2; exit 2 ;; esac
scripts/install-deps.sh test
scripts/build.sh release
release=build/release
files=$release/packaging
version=$(cat "$files/windows/version.txt")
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
    nsis=(makensis -V2 -WX -DSCR64="$scr64" -DSCR32="$scr32")
    "${nsis[@]}" -DOUTFILE="$PWD/$files/windows/vorla-$version-setup.exe" "$files/windows/vorla.nsi"
    "${nsis[@]}" -DTARGET64 -DOUTFILE="$PWD/$files/windows/vorla-$version-setup64.exe" "$files/windows/vorla.nsi"
    rm -f dist/vorla-*-setup.exe dist/vorla-*-windows.zip
    cp "$files/windows/vorla-$version-setup.exe" dist/

    # The zip: one folder, the files dated on the release day, so the same sources give the same zip.
    stage=$files/windows/zip
    top=vorla-$version-windows
    rm -rf "$stage"
    mkdir -p "$stage/$top/win64" "$stage/$top/win32"
    cp "$scr64" "$stage/$top/win64/vorla.scr"
    cp "$scr32" "$stage/$top/win32/vorla.scr"
    cp "$files/windows/README.txt" "$files/windows/LICENSE.txt" "$stage/$top/"
    date=$(sed -n 's/^set(VORLA_RELEASE_DATE \([0-9-]*\).*/\1/p' cmake/version.cmake)
    find "$stage/$top" -exec touch -d "$date 12:00 UTC" {} +
    (cd "$stage" && zip -q -X -r "../$top.zip" "$top")
    cp "$files/windows/$top.zip" dist/
fi

# Checksums of what dist/ holds now.
(cd dist && rm -f SHA256SUMS && sha256sum vorla_*.deb vorla-*-setup.exe vorla-*-windows.zip >SHA256SUMS 2>/dev/null) || true
echo "package.sh: in dist/:"
find dist -maxdepth 1 -type f -printf '  %-32f %9s bytes\n' | sort
