#!/usr/bin/env bash
# The shipped Windows installer (the 32-bit setup.exe users get) under Wine with its 32-bit part, into
# a 64-bit prefix and into a 32-bit one (WINEARCH=win32). In each, a silent install (/S) puts the
# savers, the uninstaller and the Add/Remove Programs entry in place and makes Vorla the current
# screen saver; the installed vorla.scr /s runs full screen (at 144 dpi in the 64-bit prefix, in the
# screen's own pixels); installing again keeps the user's on/off; uninstalling gives back the
# screen saver chosen before the first install and its ScreenSaveActive as they were, type and
# absence included (a REG_EXPAND_SZ path, a REG_DWORD switch, another vorla.scr elsewhere, no saver
# at all); the uninstall leaves nothing of ours. The Components page's "Space required" is what
# Add/Remove Programs shows, and the uninstaller calls itself the uninstaller.
#
# Usage: wine_installer_test.sh <capture_check> <setup.exe> <64-bit scr> <32-bit scr> <version>
# Exit code 0: all checks passed; 1: a check failed; 77: Wine (with wine32), Xvfb or the tools are
# not installed, or scripts/package.sh has not made the files (a plain build; see
# tests/support/artifacts.sh).
set -uo pipefail
check=$1 setup=$2 scr64=$3 scr32=$4 version=$5
. "$(dirname "$0")/../support/artifacts.sh"
probe_compiler=i686-w64-mingw32-g++-posix
need_tools wine_installer wine wineboot wineserver Xvfb xwd xwininfo xdotool convert "$probe_compiler"
need_condition wine_installer "this Wine runs no 32-bit programs (wine32 is not installed)" \
    test -e /usr/lib/wine/wine -o -e /usr/lib/i386-linux-gnu/wine/wine
for file in "$setup" "$scr64" "$scr32"; do
    need_artifact wine_installer "$file" scripts/package.sh
done
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-setup.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINELOADER WINESERVER
xvfb_pid=""
cleanup() {
    for prefix in "$work"/prefix-*; do [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null; done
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

"$probe_compiler" -std=c++20 -O1 -static "$(dirname "$0")/../wine_integration/wine_probe.cpp" \
    -o "$work/wine_probe.exe" -lgdi32 || exit 1

desktop='HKCU\Control Panel\Desktop'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorla'
ours_key='HKCU\Software\Vorla'
# reg_value <key> <value> [/reg:64|/reg:32]: the value's data, as reg.exe prints it ($view: the
# 64-bit view in a 64-bit prefix, where the 32-bit installer writes its entry).
reg_value() {
    wine reg query "$1" /v "$2" ${3:+"$3"} 2>/dev/null | tr -d '\r' |
        awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
bytes() { stat -c %s "$@" | awk '{ s += $1 } END { print s }'; }
# entry <value>: the Desktop value as "TYPE DATA", or "absent"; set_entry <value> <TYPE DATA|absent>.
entry() {
    local line
    line=$(wine reg query "$desktop" /v "$1" 2>/dev/null | tr -d '\r' | awk -v v="$1" '$1 == v { $1 = ""; sub(/^ +/, ""); print }')
    echo "${line:-absent}"
}
set_entry() {
    if [ "$2" = absent ]; then
        wine reg delete "$desktop" /v "$1" /f >/dev/null 2>&1
    else
        wine reg add "$desktop" /v "$1" /t "${2%% *}" /d "${2#* }" /f >/dev/null 2>&1
    fi
}
# The earlier choice, set before the first install and given back by the uninstall.
set_earlier() { # set_earlier <SCRNSAVE.EXE> <ScreenSaveActive>
    set_entry SCRNSAVE.EXE "$1"
    set_entry ScreenSaveActive "$2"
    wineserver -w
}
check_earlier() { # check_earlier <what> <SCRNSAVE.EXE> <ScreenSaveActive>
    local saver active
    saver=$(entry SCRNSAVE.EXE) active=$(entry ScreenSaveActive)
    [ "$saver" = "$2" ] && [ "$active" = "$3" ] && pass "$1: SCRNSAVE.EXE '$2', ScreenSaveActive '$3' as before" ||
        fail "$1: SCRNSAVE.EXE '$saver' (was '$2'), ScreenSaveActive '$active' (was '$3')"
}
# description <exe>: the FileDescription of its VERSIONINFO (UTF-16, read here with its zero bytes
# dropped: the key, padding, then the text).
description() {
    tr -d '\0' <"$1" | grep -ao 'FileDescription[A-Za-z ]*' | head -n 1 | sed 's/^FileDescription//'
}
# NSIS's way of writing a size in KB ("1.1 MB").
nsis_size() {
    if [ "$1" -lt 1024 ]; then echo "$1.0 KB"; else echo "$(($1 >> 10)).$(((($1 * 10) >> 10) % 10)) MB"; fi
}
# space_required: what the Components page of the installer, run as a user runs it, says.
space_required() {
    local pid text
    wine "$setup" &
    pid=$!
    # The license page: "I Agree" (id 1), once the page is there.
    wine "$work/wine_probe.exe" text "Kel Vorla Setup" "I &Agree" >/dev/null 2>&1 &&
        wine "$work/wine_probe.exe" click "Kel Vorla Setup" 1 >/dev/null 2>&1
    text=$(wine "$work/wine_probe.exe" text "Kel Vorla Setup" "Space required" 2>/dev/null | tr -d '\r')
    wine "$work/wine_probe.exe" click "Kel Vorla Setup" 2 >/dev/null 2>&1 # Cancel
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    wineserver -w
    echo "$text"
}

# run_saver <what> <path as Windows names it> <expected window geometry>: vorla.scr /s draws up to
# the screen's right edge and bottom and ends on a key.
run_saver() {
    local what=$1 path=$2 want=$3 pid geometry="" drawn=0
    VORLA_PRESENT_LOG="Z:$work/present.log" wine "$path" /s &
    pid=$!
    for _ in $(seq 1 100); do
        geometry=$(xwininfo -root -children 2>/dev/null | awk '$2 == "\"Vorla\":" { print $(NF - 1) }' | head -n 1)
        [ -n "$geometry" ] && break
        sleep 0.1
    done
    [ "$geometry" = "$want" ] && pass "$what: the saver's window is the screen's $want pixels" ||
        fail "$what: the saver's window: '$geometry' (the screen is $want)"
    for _ in $(seq 1 100); do
        if xwd -root -silent | convert xwd:- -crop 200x600+600+0 +repage "ppm:$work/right.ppm" 2>/dev/null &&
            "$check" drawn "$work/right.ppm" >/dev/null; then
            drawn=1
            break
        fi
        sleep 0.2
    done
    [ "$drawn" = 1 ] && pass "$what: the image reaches the screen's right edge and its bottom" ||
        fail "$what: the right part of the screen stays black"
    xdotool key a
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$what: the installed saver did not end on a key"
        kill "$pid"
    else
        wait "$pid" && pass "$what: the installed saver ends on a key with exit code 0" || fail "$what: the saver's exit code"
    fi
    wineserver -w
}

# round <win64|win32>: install, check, run, install again, uninstall, in a fresh prefix of that kind.
# round <win64|win32> <earlier SCRNSAVE.EXE> <earlier ScreenSaveActive>: as "TYPE DATA" or "absent".
round() {
    local arch=$1 earlier_saver=$2 earlier_active=$3 rc size want_size left view=""
    [ "$arch" = win64 ] && view=/reg:64
    export WINEARCH=$arch WINEPREFIX=$work/prefix-$arch
    echo "wine_installer: preparing a $arch Wine prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    local c=$WINEPREFIX/drive_c
    [ "$arch" = win64 ] && wine reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
    set_earlier "$earlier_saver" "$earlier_active"
    local space
    space=$(space_required)

    wine "$setup" /S
    rc=$?
    wineserver -w
    [ "$rc" = 0 ] && pass "$arch: silent install of $(basename "$setup"): exit code 0" || fail "$arch: silent install: exit code $rc"
    local program="$c/Program Files/Vorla" installed
    if [ "$arch" = win64 ]; then
        cmp -s "$c/windows/system32/vorla.scr" "$scr64" && pass "$arch: the 64-bit saver is in System32" ||
            fail "$arch: System32\\vorla.scr is not the 64-bit saver"
        cmp -s "$c/windows/syswow64/vorla.scr" "$scr32" && pass "$arch: the 32-bit saver is in SysWOW64" ||
            fail "$arch: SysWOW64\\vorla.scr is not the 32-bit saver"
        installed=("$c/windows/system32/vorla.scr" "$c/windows/syswow64/vorla.scr")
        # The entry is in the 64-bit view of the registry, where Add/Remove Programs looks.
        wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1 && ! wine reg query "$uninstall_key" /reg:32 >/dev/null 2>&1 &&
            pass "$arch: the uninstall key is in the 64-bit view only" || fail "$arch: the uninstall key is not in the 64-bit view alone"
    else
        cmp -s "$c/windows/system32/vorla.scr" "$scr32" && pass "$arch: the 32-bit saver is in System32" ||
            fail "$arch: System32\\vorla.scr is not the 32-bit saver"
        [ -e "$c/windows/syswow64/vorla.scr" ] && fail "$arch: a saver in SysWOW64 on 32-bit Windows"
        installed=("$c/windows/system32/vorla.scr")
    fi
    for file in uninstall.exe README.txt LICENSE.txt; do
        [ -f "$program/$file" ] || fail "$arch: Program Files\\Vorla\\$file is missing"
        installed+=("$program/$file")
    done
    [ "$(reg_value "$uninstall_key" DisplayName $view)" = "Kel Vorla" ] &&
        [ "$(reg_value "$uninstall_key" DisplayVersion $view)" = "$version" ] &&
        pass "$arch: Add/Remove Programs: Kel Vorla $version" || fail "$arch: no Add/Remove Programs entry for Kel Vorla $version"
    size=$(reg_value "$uninstall_key" EstimatedSize $view)
    want_size=$((($(bytes "${installed[@]}") + 1023) / 1024))
    [ -n "$size" ] && [ "$((size))" = "$want_size" ] && pass "$arch: EstimatedSize is the installed files' $want_size KB" ||
        fail "$arch: EstimatedSize '$size' (the installed files take $want_size KB)"
    [ "$space" = "Space required: $(nsis_size "$want_size")" ] &&
        pass "$arch: the Components page says '$space', as Add/Remove Programs" ||
        fail "$arch: the Components page says '$space', Add/Remove Programs $(nsis_size "$want_size")"
    # What a UAC prompt shows of each (their VERSIONINFO's FileDescription).
    [ "$(description "$setup")" = "Kel Vorla installer" ] && [ "$(description "$program/uninstall.exe")" = "Kel Vorla uninstaller" ] &&
        pass "$arch: setup.exe is the Kel Vorla installer, uninstall.exe the Kel Vorla uninstaller" ||
        fail "$arch: setup.exe describes itself as '$(description "$setup")', uninstall.exe as '$(description "$program/uninstall.exe")'"
    [ "$(reg_value "$uninstall_key" UninstallString $view)" = '"C:\Program Files\Vorla\uninstall.exe"' ] ||
        fail "$arch: UninstallString: $(reg_value "$uninstall_key" UninstallString $view)"
    [ "$(reg_value "$desktop" SCRNSAVE.EXE)" = 'C:\windows\System32\vorla.scr' ] &&
        [ "$(reg_value "$desktop" ScreenSaveActive)" = 1 ] &&
        pass "$arch: Vorla is the current screen saver, switched on" ||
        fail "$arch: SCRNSAVE.EXE '$(reg_value "$desktop" SCRNSAVE.EXE)', ScreenSaveActive '$(reg_value "$desktop" ScreenSaveActive)'"

    if [ "$arch" = win64 ]; then
        run_saver "$arch, at 144 dpi" 'C:\windows\system32\vorla.scr' 800x600+0+0
        # What the saver itself saw: its window's size, and the DPI awareness it runs with. Wine treats
        # every program as per-monitor aware and scales none, so the awareness is reported only.
        seen=$(grep -o 'window [0-9x]* dpiAwareness [a-z0-9-]*' "$work/present.log" 2>/dev/null | head -n 1)
        [[ "$seen" = "window 800x600 dpiAwareness "* ]] && pass "$arch: the saver's own view: $seen" ||
            fail "$arch: the saver reports '$seen', not a window of 800x600"
        run_saver "$arch, the 32-bit saver" 'C:\windows\syswow64\vorla.scr' 800x600+0+0
    else
        run_saver "$arch, the 32-bit saver" 'C:\windows\system32\vorla.scr' 800x600+0+0
    fi

    # The user switches the saver off; installing again keeps that, and must not take Vorla for
    # the earlier screen saver.
    set_entry ScreenSaveActive "REG_SZ 0"
    wineserver -w
    wine "$setup" /S
    rc=$?
    wineserver -w
    [ "$rc" = 0 ] && pass "$arch: installing again: exit code 0" || fail "$arch: installing again: exit code $rc"
    [ "$(entry ScreenSaveActive)" = "REG_SZ 0" ] && [ "$(reg_value "$desktop" SCRNSAVE.EXE)" = 'C:\windows\System32\vorla.scr' ] &&
        pass "$arch: installing again over Vorla keeps the saver switched off as the user left it" ||
        fail "$arch: after installing again: ScreenSaveActive '$(entry ScreenSaveActive)', SCRNSAVE.EXE '$(reg_value "$desktop" SCRNSAVE.EXE)'"

    wine 'C:\Program Files\Vorla\uninstall.exe' /S
    wineserver -w # the uninstaller runs on from a copy of itself
    left=""
    for file in windows/system32/vorla.scr windows/syswow64/vorla.scr "Program Files/Vorla"; do
        [ -e "$c/$file" ] && left="$left $file"
    done
    [ -d "$c/Program Files/Vorla" ] && left="$left (holding:$(cd "$c/Program Files/Vorla" && printf ' %s' *))"
    [ -z "$left" ] && pass "$arch: silent uninstall removes every file" || fail "$arch: left after uninstall:$left"
    wine reg query "$uninstall_key" $view >/dev/null 2>&1 && fail "$arch: the Add/Remove Programs entry is left" ||
        pass "$arch: silent uninstall removes the Add/Remove Programs entry"
    wine reg query "$ours_key" >/dev/null 2>&1 && fail "$arch: $ours_key is left" || pass "$arch: no key of ours is left in HKCU"
    check_earlier "$arch: after install, install and uninstall" "$earlier_saver" "$earlier_active"

    # No screen saver at all before: none after.
    set_earlier absent absent
    wine "$setup" /S
    wineserver -w
    wine 'C:\Program Files\Vorla\uninstall.exe' /S
    wineserver -w
    check_earlier "$arch: with no saver chosen before, install and uninstall" absent absent
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}

# The earlier choice: a path to expand and a switch of another type; another vorla.scr elsewhere,
# with no switch written.
round win64 'REG_EXPAND_SZ %SystemRoot%\system32\scrnsave.scr' 'REG_DWORD 0x0'
round win32 'REG_SZ C:\users\me\savers\vorla.scr' absent

if [ "$failures" -gt 0 ]; then
    echo "wine_installer: $failures check(s) failed"
    exit 1
fi
echo "wine_installer: all checks passed"
