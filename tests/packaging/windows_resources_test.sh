#!/usr/bin/env bash
# A resource dump of the Windows savers: each vorla.scr carries a VERSIONINFO (ProductName and
# FileDescription "Kel Vorla", the copyright line of cmake/version.cmake, the project's version in
# both the numbers and the texts), an icon group of 16 to 256 pixels in 32-bit colour, and an
# application manifest with PerMonitorV2 DPI awareness (and the dpiAware fallback), Common
# Controls 6 and Windows 7 to 11 as supported systems. The resources are found with objdump's
# resource directory and read straight from the file.
#
# With --installer <setup.exe> first, also the installer's VERSIONINFO: the same product name and
# copyright line as the savers'.
#
# Usage: windows_resources_test.sh [--installer <setup.exe>] <version> <vorla.scr>...
# Exit code 0: all checks passed; 1: a check failed; 77: mingw-w64's objdump is not installed, or
# the savers were not made (a plain build; see tests/support/artifacts.sh).
set -uo pipefail
installer=""
if [ "${1:-}" = --installer ]; then
    installer=$2
    shift 2
fi
version=$1
shift
. "$(dirname "$0")/../support/artifacts.sh"
objdump=x86_64-w64-mingw32-objdump
need_tools windows_resources "$objdump"
for scr in "$@"; do need_artifact windows_resources "$scr" scripts/package.sh; done
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# resource <file> <type id>: the bytes of the first resource of that type (14 GROUP_ICON, 16 VERSION,
# 24 MANIFEST).
resource() {
    local file=$1 type=$2 dump base rva size rsrc_vma rsrc_off
    dump=$("$objdump" -p "$file")
    base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$dump")
    read -r rva size < <(awk -v want="$(printf 'ID: 0x%06x,' "$type")" '
        /^0[0-9a-f]+   Entry: ID: / { inside = ($3 " " $4 == want) }
        inside && /Leaf: Addr:/ { gsub(",", ""); print $4, $6; exit }' <<<"$dump")
    [ -n "$rva" ] || return 1
    read -r rsrc_vma rsrc_off < <("$objdump" -h "$file" | awk '$2 == ".rsrc" { print $4, $6 }')
    local offset=$((16#$rsrc_off + $rva - (16#$rsrc_vma - 16#$base)))
    tail -c +$((offset + 1)) "$file" | head -c $(($size))
}

IFS=. read -r major minor patch <<<"$version"
copyright=$(sed -n 's/^set(VORLA_COPYRIGHT "\(.*\)")$/\1/p' "$(dirname "$0")/../../cmake/version.cmake")
for scr in "$@"; do
    name=${scr#"${PWD}"/}
    # VERSIONINFO: UTF-16 texts (read as ASCII with the zero bytes dropped) after the fixed part,
    # whose file version words are 1 (minor, major) and 2 (0, patch).
    info=$(resource "$scr" 16 | tr -d '\0')
    if [ -z "$info" ]; then
        fail "$name: no VERSIONINFO"
    else
        echo "$name: VERSIONINFO:$(tr -c '[:print:]' ' ' <<<"$info" | tr -s ' ')"
        for text in "FileDescription"$'\x01'"*Kel Vorla" "ProductName[^A-Za-z]*Kel Vorla" \
            "FileVersion[^0-9]*$version" "ProductVersion[^0-9]*$version"; do
            grep -qaE "$text" <<<"$info" || fail "$name: VERSIONINFO lacks $text"
        done
        grep -qaF "$copyright" <<<"$info" && [ -n "$copyright" ] && pass "$name: LegalCopyright '$copyright'" ||
            fail "$name: VERSIONINFO lacks the copyright line '$copyright'"
        grep -qa "Kel Vorla" <<<"$info" && grep -qa "$version" <<<"$info" &&
            pass "$name: VERSIONINFO names Kel Vorla $version"
        words=$(resource "$scr" 16 | od -An -tu2 -j48 -N8 | tr -s ' ')
        [ "$words" = " $minor $major 0 $patch" ] && pass "$name: FILEVERSION $major,$minor,$patch,0" ||
            fail "$name: FILEVERSION words are$words"
    fi
    # The icon group: a 6-byte header, then 14 bytes an image (width, height, colours, reserved, planes,
    # bits a pixel, size, id); a width of 0 means 256.
    icons=$(resource "$scr" 14 | od -An -tu1 -v | tr -s ' \n' ' ' |
        awk '{ n = $5; for (i = 0; i < n; i++) { b = 7 + 14 * i; w = $(b) ? $(b) : 256; printf "%s%dx%d", (i ? " " : ""), w, $(b + 6) } }')
    [ "$icons" = "16x32 24x32 32x32 48x32 64x32 128x32 256x32" ] &&
        pass "$name: icons of 16 to 256 pixels in 32-bit colour" || fail "$name: icon group (size x bits): '$icons'"
    manifest=$(resource "$scr" 24)
    if [ -z "$manifest" ]; then
        fail "$name: no manifest"
        continue
    fi
    echo "$name: manifest: $(grep -oE '<(dpiAware|dpiAwareness) [^>]*>[^<]*' <<<"$manifest" | sed 's/ xmlns="[^"]*"//' | tr '\n' ' ')"
    for text in '<dpiAwareness[^>]*>PerMonitorV2' '<dpiAware [^>]*>true/pm<' 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
        '35138b9a-5d96-4fbd-8e2d-a2440225f93a' '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' "version=\"$version.0\""; do
        grep -qE "$text" <<<"$manifest" || fail "$name: the manifest lacks $text"
    done
    grep -qE '<dpiAwareness[^>]*>PerMonitorV2' <<<"$manifest" &&
        pass "$name: the manifest asks for PerMonitorV2 DPI awareness, Common Controls 6, Windows 7-11"
done

if [ -n "$installer" ]; then
    if [ -f "$installer" ]; then
        info=$(resource "$installer" 16 | tr -d '\0')
        echo "$(basename "$installer"): VERSIONINFO:$(tr -c '[:print:]' ' ' <<<"$info" | tr -s ' ')"
        grep -qaE "ProductName[^A-Za-z]*Kel Vorla" <<<"$info" && grep -qaF "$copyright" <<<"$info" &&
            pass "$(basename "$installer"): ProductName Kel Vorla and the savers' copyright line" ||
            fail "$(basename "$installer"): its VERSIONINFO lacks ProductName Kel Vorla or '$copyright'"
    else
        echo "NOTE: $installer is missing (scripts/package.sh makes it): the installer is not checked"
    fi
fi

if [ "$failures" -gt 0 ]; then
    echo "windows_resources: $failures check(s) failed"
    exit 1
fi
echo "windows_resources: all checks passed"
