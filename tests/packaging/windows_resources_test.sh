#!/usr/bin/env bash
# A resource dump of the Windows savers: each vorla.scr carries a VERSIONINFO (ProductName,
# FileDescription "Kel Vorla", the project's version in both the numbers and the texts) and an
# application manifest with PerMonitorV2 DPI awareness (and the dpiAware fallback), Common
# Controls 6 and Windows 7 to 11 as supported systems. The resources are found with objdump's
# resource directory and read straight from the file.
#
# Usage: windows_resources_test.sh <version> <vorla.scr>...
# Exit code 0: all checks passed; 1: a check failed; 77: mingw-w64's objdump is not installed, or
# the savers were not made (a plain build; see tests/support/artifacts.sh).
set -uo pipefail
version=$1
shift
. "$(dirname "$0")/../support/artifacts.sh"
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "windows_resources: $objdump is not installed: skipped"; exit 77; }
for scr in "$@"; do need_artifact windows_resources "$scr" scripts/package.sh; done
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# resource <file> <type id>: the bytes of the first resource of that type (16 VERSION, 24 MANIFEST).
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
for scr in "$@"; do
    name=${scr#"${PWD}"/}
    # VERSIONINFO: UTF-16 texts (read as ASCII with the zero bytes dropped) after the fixed part,
    # whose file version words are 1 (minor, major) and 2 (0, patch).
    info=$(resource "$scr" 16 | tr -d '\0')
    if [ -z "$info" ]; then
        fail "$name: no VERSIONINFO"
    else
        echo "$name: VERSIONINFO:$(tr -c '[:print:]' ' ' <<<"$info" | tr -s ' ')"
        for text in "FileDescription"$'\x01'"*Kel Vorla" "ProductName[^A-Za-z]*Vorla" \
            "FileVersion[^0-9]*$version" "ProductVersion[^0-9]*$version"; do
            grep -qaE "$text" <<<"$info" || fail "$name: VERSIONINFO lacks $text"
        done
        grep -qa "Kel Vorla" <<<"$info" && grep -qa "$version" <<<"$info" &&
            pass "$name: VERSIONINFO names Kel Vorla $version"
        words=$(resource "$scr" 16 | od -An -tu2 -j48 -N8 | tr -s ' ')
        [ "$words" = " $minor $major 0 $patch" ] && pass "$name: FILEVERSION $major,$minor,$patch,0" ||
            fail "$name: FILEVERSION words are$words"
    fi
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

if [ "$failures" -gt 0 ]; then
    echo "windows_resources: $failures check(s) failed"
    exit 1
fi
echo "windows_resources: all checks passed"
