#!/usr/bin/env bash
# The Windows installer under Wine: a silent install (/S) puts both savers, the uninstaller and the
# Add/Remove Programs entry in place and makes Vorla the current screen saver; the installed
# vorla.scr /s runs full screen in the screen's own pixels with the display set to 144 dpi; a silent
# uninstall removes every file and key and gives the earlier screen saver back.
#
# Usage: wine_installer_test.sh <capture_check> <setup.exe> <setup64.exe> <64-bit scr> <32-bit scr> <version>
# setup.exe is the 32-bit installer users get; where Wine cannot run 32-bit programs (no wine32),
# setup64.exe, the same script made as a 64-bit program, is tried instead, and the test says so.
# Exit code 0: all checks passed; 1: a check failed; 77: Wine, Xvfb or the tools are not installed,
# or the installers were not made (a plain build; see tests/support/artifacts.sh).
set -uo pipefail
check=$1 setup32=$2 setup64=$3 scr64=$4 scr32=$5 version=$6
. "$(dirname "$0")/../support/artifacts.sh"
for tool in wine wineboot wineserver Xvfb xwd xwininfo xdotool convert; do
    command -v "$tool" >/dev/null || { echo "wine_installer: $tool is not installed: skipped"; exit 77; }
done
for file in "$setup32" "$setup64" "$scr64" "$scr32"; do
    need_artifact wine_installer "$file" scripts/package.sh
done
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-setup.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WINELOADER WINESERVER
xvfb_pid=""
cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

: >"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"

echo "wine_installer: preparing a Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
c=$WINEPREFIX/drive_c
desktop='HKCU\Control Panel\Desktop'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorla'
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }
wine reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wine reg add "$desktop" /v SCRNSAVE.EXE /t REG_SZ /d 'C:\windows\system32\earlier.scr' /f >/dev/null 2>&1
wineserver -w

setup=$setup32
if [ ! -e /usr/lib/wine/wine ] && [ ! -e /usr/lib/i386-linux-gnu/wine/wine ] && ! command -v wine32 >/dev/null; then
    echo "NOTE: this Wine runs no 32-bit programs (wine32 is not installed): trying the 64-bit build of the installer"
    setup=$setup64
fi

# ---- silent install ----
wine "$setup" /S
rc=$?
wineserver -w
[ "$rc" = 0 ] && pass "silent install of $(basename "$setup"): exit code 0" || fail "silent install: exit code $rc"
cmp -s "$c/windows/system32/vorla.scr" "$scr64" && pass "the 64-bit saver is in System32" ||
    fail "System32\\vorla.scr is not the 64-bit saver"
cmp -s "$c/windows/syswow64/vorla.scr" "$scr32" && pass "the 32-bit saver is in SysWOW64" ||
    fail "SysWOW64\\vorla.scr is not the 32-bit saver"
for file in uninstall.exe README.txt LICENSE.txt; do
    [ -f "$c/Program Files/Vorla/$file" ] || fail "Program Files\\Vorla\\$file is missing"
done
[ "$(reg_value "$uninstall_key" DisplayName)" = "Kel Vorla" ] &&
    [ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] &&
    pass "Add/Remove Programs: Kel Vorla $version" || fail "no Add/Remove Programs entry for Kel Vorla $version"
size=$(reg_value "$uninstall_key" EstimatedSize)
[ -n "$size" ] && [ "$((size))" -gt "$(( ($(stat -c %s "$scr64") + $(stat -c %s "$scr32")) / 1024 ))" ] ||
    fail "EstimatedSize '$size' KB is less than the two savers"
[ "$(reg_value "$uninstall_key" UninstallString)" = '"C:\Program Files\Vorla\uninstall.exe"' ] ||
    fail "UninstallString: $(reg_value "$uninstall_key" UninstallString)"
[ "$(reg_value "$desktop" SCRNSAVE.EXE)" = 'C:\windows\System32\vorla.scr' ] &&
    pass "Vorla is the current screen saver" || fail "SCRNSAVE.EXE: $(reg_value "$desktop" SCRNSAVE.EXE)"

# ---- the installed saver, at 144 dpi ----
VORLA_PRESENT_LOG="Z:$work/present.log" wine 'C:\windows\system32\vorla.scr' /s &
saver_pid=$!
geometry=""
for _ in $(seq 1 100); do
    geometry=$(xwininfo -root -children 2>/dev/null | awk '$2 == "\"Vorla\":" { print $(NF - 1) }' | head -n 1)
    [ -n "$geometry" ] && break
    sleep 0.1
done
[ "$geometry" = 800x600+0+0 ] && pass "at 144 dpi the saver's window is the screen's 800x600 pixels" ||
    fail "the saver's window: '$geometry' (the screen is 800x600)"
drawn=0
for _ in $(seq 1 100); do
    if xwd -root -silent | convert xwd:- -crop 200x600+600+0 +repage "ppm:$work/right.ppm" 2>/dev/null &&
        "$check" drawn "$work/right.ppm" >/dev/null; then
        drawn=1
        break
    fi
    sleep 0.2
done
[ "$drawn" = 1 ] && pass "the image reaches the screen's right edge and its bottom" ||
    fail "the right part of the screen stays black: the image is smaller than the screen"
xdotool key a
for _ in $(seq 1 100); do kill -0 "$saver_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$saver_pid" 2>/dev/null; then
    fail "the installed saver did not end on a key"
    kill "$saver_pid"
else
    wait "$saver_pid" && pass "the installed saver ends on a key with exit code 0" || fail "the installed saver's exit code"
fi
wineserver -w
# What the saver itself saw: its window's size, and the DPI awareness it runs with. Wine treats
# every program as per-monitor aware and scales none, so the awareness is reported, not checked
# here (the resource dump checks the manifest that asks for it).
seen=$(grep -o 'window [0-9x]* dpiAwareness [a-z0-9-]*' "$work/present.log" 2>/dev/null)
[[ "$seen" = "window 800x600 dpiAwareness "* ]] && pass "the saver's own view: $seen" ||
    fail "the saver reports '$seen', not a window of 800x600"

# ---- silent uninstall ----
wine 'C:\Program Files\Vorla\uninstall.exe' /S
wineserver -w # the uninstaller runs on from a copy of itself
left=""
for file in windows/system32/vorla.scr windows/syswow64/vorla.scr "Program Files/Vorla"; do
    [ -e "$c/$file" ] && left="$left $file"
done
[ -z "$left" ] && pass "silent uninstall removes every file" || fail "left after uninstall:$left"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the Add/Remove Programs entry is left" ||
    pass "silent uninstall removes the Add/Remove Programs entry"
[ "$(reg_value "$desktop" SCRNSAVE.EXE)" = 'C:\windows\system32\earlier.scr' ] &&
    pass "the earlier screen saver is current again" || fail "SCRNSAVE.EXE after uninstall: $(reg_value "$desktop" SCRNSAVE.EXE)"

if [ "$failures" -gt 0 ]; then
    echo "wine_installer: $failures check(s) failed"
    exit 1
fi
echo "wine_installer: all checks passed"
