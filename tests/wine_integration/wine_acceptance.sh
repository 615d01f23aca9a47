#!/usr/bin/env bash
# The Windows saver tried for real: vorla.scr under Wine on Xvfb, a 24-bit screen (the emulated
# palette display and, with NativePalette=1, the real GDI) and an 8-bit one (a real palette device).
#
# Usage: wine_acceptance.sh --check <capture_check> [--arch win64|win32] [--scr <vorla.scr>] [--artifacts <dir>]
# --arch win32 tries the i686 saver in a 32-bit prefix (WINEARCH=win32); the default is the x86-64 one
# in a 64-bit prefix. Without --scr it uses build/win64 (or build/win32) and builds it with
# scripts/build-windows.sh when it is missing.
# Exit code 0: all checks passed; 1: a check failed; 77: Wine (with wine32 for win32), Xvfb or
# mingw-w64 are not installed.
# VORLA_WINEDEBUG (default -all) is Wine's WINEDEBUG; wine's stderr of each full-screen start is kept
# as <name>.log in the artifacts and shown when the start fails.
set -uo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
check="" scr="" artifacts="" arch=win64
while [ $# -gt 0 ]; do
    case "$1" in
        --check) check=$2; shift 2 ;;
        --scr) scr=$2; shift 2 ;;
        --arch) arch=$2; shift 2 ;;
        --artifacts) artifacts=$2; shift 2 ;;
        *) echo "wine_acceptance: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ -n "$check" ] || { echo "wine_acceptance: --check <capture_check> is required" >&2; exit 2; }
case "$arch" in
    win64) compiler=x86_64-w64-mingw32-g++-posix ;;
    win32) compiler=i686-w64-mingw32-g++-posix ;;
    *) echo "wine_acceptance: --arch is win64 or win32, not '$arch'" >&2; exit 2 ;;
esac
. "$repo/tests/support/artifacts.sh"
need_tools wine_acceptance wine wineboot wineserver Xvfb xwd xwininfo xdotool convert "$compiler"
[ "$arch" = win64 ] || need_condition wine_acceptance "this Wine runs no 32-bit programs (wine32 is not installed)" \
    test -e /usr/lib/wine/wine -o -e /usr/lib/i386-linux-gnu/wine/wine
if [ -z "$scr" ]; then
    scr=$repo/build/$arch/src/host/win32/vorla.scr
    [ -f "$scr" ] || "$repo/scripts/build-windows.sh" "$arch" || exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-wine.XXXXXX")
artifacts=${artifacts:-$work/artifacts}
mkdir -p "$artifacts"
export WINEPREFIX=$work/prefix WINEDEBUG=${VORLA_WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=$arch
unset WINELOADER WINESERVER
xvfb_pid=""
failures=0

cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts Xvfb with the given depth on a free display number; sets DISPLAY.
start_xvfb() {
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
    # Xvfb picks a free display number itself and says it once it accepts connections.
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "800x600x$1" -br -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        if [ -s "$work/display" ]; then
            export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    echo "wine_acceptance: could not start Xvfb" >&2
    exit 1
}

ini=$work/prefix/drive_c/windows/control.ini
# Writes the saver's section of control.ini: key=value arguments, with CRLF line ends.
write_ini() {
    { printf '[Screen Saver.Vorla]\r\n'; for kv in "$@"; do printf '%s\r\n' "$kv"; done; } >"$ini"
}

drawn_check=drawn
# capture <name>: the whole screen as <name>.ppm in $work and <name>.png in the artifacts. On the 8-bit
# screen Wine draws through a colormap of its own, so the saver's window is captured with it.
capture_window=""
capture() {
    local source=(-root)
    if [ -n "$capture_window" ]; then
        local id
        id=$(xdotool search --name "$capture_window" 2>/dev/null | head -n 1)
        [ -n "$id" ] || return 1
        source=(-id "$id")
    fi
    xwd "${source[@]}" -silent | convert xwd:- "ppm:$work/$1.ppm" && convert "$work/$1.ppm" "$artifacts/$1.png"
}

# Waits until process $1 ends, at most $2 seconds; sets rc to its exit code, or "running".
wait_exit() {
    local pid=$1 limit=$(($2 * 10))
    rc=running
    for _ in $(seq 1 "$limit"); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"; rc=$?; return
        fi
        sleep 0.1
    done
}

stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

# Starts the saver full screen; sets saver_pid. Takes captures until the picture is fully drawn
# (at most 30 s; drawn_check is the capture_check that judges it); growing=1 when one of them caught
# the picture growing from top and bottom.
# On failure, why says what went wrong: the saver's exit code, no window, or no finished picture;
# wine's stderr goes to <capture prefix>.log in the artifacts.
start_saver() { # start_saver <capture prefix>
    saver_log=$artifacts/$1.log
    wine "$scr" /s 2>"$saver_log" &
    saver_pid=$!
    growing=0 why=""
    local i seen=0 last="" measured=""
    for i in $(seq 1 300); do
        if ! kill -0 "$saver_pid" 2>/dev/null; then
            wait "$saver_pid"
            why="the saver ended after $i capture attempt(s) with exit code $?"
            return 1
        fi
        capture "$1-$i" >/dev/null 2>&1 || { sleep 0.1; continue; }
        seen=$((seen + 1))
        if "$check" growing "$work/$1-$i.ppm" >/dev/null; then
            growing=1
            cp "$artifacts/$1-$i.png" "$artifacts/$1-growing.png"
        fi
        if measured=$("$check" "$drawn_check" "$work/$1-$i.ppm"); then
            cp "$artifacts/$1-$i.png" "$artifacts/$1-drawn.png"
            rm -f "$artifacts/$1"-[0-9]*.png
            return 0
        fi
        # The latest capture stays as evidence when none is drawn.
        [ -n "$last" ] && rm -f "$artifacts/$1-$last.png"
        last=$i
        sleep 0.05
    done
    why="no capture of $seen showed the finished picture in 300 attempts (the last: $measured)"
    [ "$seen" = 0 ] && why="no capture could be taken in 300 attempts (window '$capture_window' not found)"
    return 1
}

# Reports a saver that did not start: why, and the end of wine's stderr.
fail_start() { # fail_start <message>
    fail "$1: $why"
    [ -s "$saver_log" ] && sed 's/^/    wine: /' "$saver_log" | tail -n 20
}

# Two captures one second apart during the hold of the first image (Delay 20 s).
hold_captures() { # hold_captures <prefix>
    sleep 2
    capture "$1-hold-a"
    sleep 1
    capture "$1-hold-b"
}

# Runs the setup dialog; sets config_pid and note (the display-mode note's text).
start_config() { # start_config <screenshot name>
    wine "$scr" /c &
    config_pid=$!
    note=$(wine "$work/wine_probe.exe" note 2>/dev/null | tr -d '\r')
    sleep 1
    capture "$1"
}

focus_dialog() { # gives the setup dialog the keyboard (there is no window manager)
    local id
    id=$(xdotool search --name "Vorla Setup" 2>/dev/null | head -n 1)
    [ -n "$id" ] && xdotool windowfocus "$id" 2>/dev/null
}

first_note="All screen saver features are fully functional in this video mode."
second_note="You are running in a 4294967296 color video mode.  Some animation features are available only in 256 color video modes.  Please consult the docs for more info."

# ---- preparation ----
"$compiler" -std=c++20 -O1 -static "$repo/tests/wine_integration/wine_probe.cpp" \
    -o "$work/wine_probe.exe" -lgdi32 || exit 1
start_xvfb 24
echo "wine_acceptance: preparing a Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
echo "wine_acceptance: $scr in a $arch prefix on $DISPLAY (24 bits per pixel)"

# ---- 24-bit screen, the emulated palette display (the default) ----
write_ini Delay=20 Tweak=1
if start_saver s24; then
    pass "24-bit: the saver draws its first image"
    [ "$growing" = 1 ] && pass "24-bit: the picture grows from top and bottom" ||
        fail "24-bit: no capture showed the picture growing from top and bottom"
    hold_captures s24
    if "$check" animated "$work/s24-hold-a.ppm" "$work/s24-hold-b.ppm"; then
        pass "24-bit: the palette animates during the hold (emulated display)"
    else
        fail "24-bit: the captures during the hold do not show palette animation"
    fi
    xdotool key a
    wait_exit "$saver_pid" 10
    [ "$rc" = 0 ] && pass "24-bit: a key ends the saver with exit code 0" || fail "24-bit: after a key: $rc"
else
    fail_start "24-bit: the saver did not draw its first image"
fi
stop "$saver_pid"

# A mouse movement of a pixel or two keeps it running; a larger one ends it.
xdotool mousemove 400 300
if start_saver s24-mouse; then
    xdotool mousemove 401 301
    sleep 1
    kill -0 "$saver_pid" 2>/dev/null && pass "24-bit: a movement of one pixel keeps the saver running" ||
        fail "24-bit: a movement of one pixel ended the saver"
    xdotool mousemove 460 360
    wait_exit "$saver_pid" 10
    [ "$rc" = 0 ] && pass "24-bit: a mouse movement ends the saver with exit code 0" ||
        fail "24-bit: after a mouse movement: $rc"
else
    fail_start "24-bit: the saver did not start for the mouse test"
fi
stop "$saver_pid"

# ---- 24-bit screen, NativePalette=1: the real GDI shows a still picture ----
write_ini Delay=20 Tweak=1 NativePalette=1
if start_saver s24-native; then
    hold_captures s24-native
    if "$check" identical "$work/s24-native-hold-a.ppm" "$work/s24-native-hold-b.ppm"; then
        pass "24-bit, NativePalette=1: the captures during the hold are identical"
    else
        fail "24-bit, NativePalette=1: the captures during the hold differ"
    fi
    xdotool key Escape
    wait_exit "$saver_pid" 10
    [ "$rc" = 0 ] && pass "24-bit, NativePalette=1: a key ends the saver" || fail "24-bit, NativePalette=1: $rc"
else
    fail_start "24-bit, NativePalette=1: the saver did not draw its first image"
fi
stop "$saver_pid"

# ---- the setup dialog ----
write_ini Delay=20 Tweak=1
cp "$ini" "$work/before.ini"
start_config c24-setup
[ "$note" = "$first_note" ] && pass "24-bit setup: the note describes the emulated palette display" ||
    fail "24-bit setup: note '$note'"
# In the middle of the 800 x 600 screen, as on Windows: X shows the client area, whose centre lies
# below the window's by half the caption and frames.
read -r dialog_x dialog_y dialog_w dialog_h < <(xwininfo -name "Vorla Setup" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { print x, y, w, h }')
if [ -n "${dialog_h:-}" ] && dx=$((dialog_x + dialog_w / 2 - 400)) dy=$((dialog_y + dialog_h / 2 - 300)) &&
    [ "${dx#-}" -le 1 ] && [ "$dy" -ge 0 ] && [ "$dy" -le 16 ]; then
    pass "setup: the dialog is centred on the screen (client area ${dialog_w}x$dialog_h at $dialog_x,$dialog_y)"
else
    fail "setup: the dialog is not centred on the 800x600 screen: client area ${dialog_w:-?}x${dialog_h:-?} at ${dialog_x:-?},${dialog_y:-?}"
fi
focus_dialog
xdotool key Escape
wait_exit "$config_pid" 10
[ "$rc" = 0 ] && pass "setup: Escape ends the dialog with exit code 0" || fail "setup: after Escape: $rc"
cmp -s "$ini" "$work/before.ini" && pass "setup: Escape writes nothing" || fail "setup: Escape changed control.ini"

start_config c24-ok
focus_dialog
xdotool key Return
wait_exit "$config_pid" 10
[ "$rc" = 1 ] && pass "setup: Return (OK) ends the dialog with exit code 1" || fail "setup: after Return: $rc"
missing=""
for key in NumPts Density Type Delay Effect Tweak PWProtected Shifted; do
    grep -q "^$key=[0-9][0-9]*"$'\r'"\?$" "$ini" || missing="$missing $key"
done
[ -z "$missing" ] && pass "setup: OK writes the eight keys to control.ini" || fail "setup: missing keys:$missing"
cp "$ini" "$artifacts/control-after-ok.ini"

write_ini NativePalette=1
start_config c24-native
[ "$note" = "$second_note" ] && pass "24-bit setup, NativePalette=1: the note gives the true-colour text" ||
    fail "24-bit setup, NativePalette=1: note '$note'"
focus_dialog
xdotool key Escape
wait_exit "$config_pid" 10
[ "$rc" = 0 ] || fail "24-bit setup, NativePalette=1: after Escape: $rc"
stop "$config_pid"

# ---- bad input and the other modes ----
for args in "/p 123456789" "/p" "/p abc" "/x" "/s extra" "/c:99999999"; do
    # shellcheck disable=SC2086
    rc=$(timeout 60 wine "$scr" $args >/dev/null 2>&1; echo $?)
    [ "$rc" = 2 ] && pass "bad command line '$args': exit code 2" || fail "bad command line '$args': exit code $rc"
done
rc=$(timeout 60 wine "$scr" /a >/dev/null 2>&1; echo $?)
[ "$rc" = 0 ] && pass "/a: ends quietly with exit code 0" || fail "/a: exit code $rc"

# The preview: a child of a window of another process, ended when that window goes away.
write_ini Delay=20 Tweak=1
wine "$work/wine_probe.exe" window >"$work/parent.txt" 2>/dev/null &
probe_pid=$!
parent=""
for _ in $(seq 1 300); do
    parent=$(tr -d '\r\n' <"$work/parent.txt" 2>/dev/null)
    [ -n "$parent" ] && break
    sleep 0.1
done
if [ -n "$parent" ]; then
    wine "$scr" /p "$parent" &
    preview_pid=$!
    sleep 4
    capture p24-preview
    kill -0 "$preview_pid" 2>/dev/null && pass "preview: runs in the window $parent" || fail "preview: ended early"
    stop "$probe_pid"
    wait_exit "$preview_pid" 15
    [ "$rc" = 0 ] && pass "preview: ends with its parent window" || fail "preview: after its parent went away: $rc"
    stop "$preview_pid"
else
    fail "preview: the probe window did not start"
fi
stop "$probe_pid"

# ---- 8-bit screen: Wine reports a palette device, and the real GDI animates the palette ----
start_xvfb 8
echo "wine_acceptance: $scr on $DISPLAY (8 bits per pixel)"
caps=$(wine "$work/wine_probe.exe" caps 2>/dev/null | tr -d '\r')
echo "wine_acceptance: screen: $caps"
write_ini Delay=20 Tweak=1
capture_window="^Vorla\$"
# Wine keeps each row in the nearest of its 20 fixed colours to the palette colour it had when it was
# drawn (it does not animate the palette, see below), and the palette fades and changes while the
# image grows: rows drawn in a dark phase come out mostly black. So the first image counts as drawn
# once the top, middle and bottom rows each show a pixel (the screen is black until the saver draws).
drawn_check=reached
if start_saver s8; then
    hold_captures s8
    # Wine's AnimatePalette replaces the logical palette's entries but does not update the X colormap
    # (nor the pixels) of a palette already realised, so on Wine the picture stays still here. A real
    # 256-colour Windows display animates; the check reports and does not fail.
    if "$check" animated "$work/s8-hold-a.ppm" "$work/s8-hold-b.ppm"; then
        pass "8-bit: the palette really animates during the hold"
    else
        echo "KNOWN WINE LIMITATION: 8-bit: the captures during the hold are the same (Wine does not animate palettes)"
    fi
    xdotool key a
    wait_exit "$saver_pid" 10
    [ "$rc" = 0 ] && pass "8-bit: a key ends the saver with exit code 0" || fail "8-bit: after a key: $rc"
else
    fail_start "8-bit: the saver did not draw its first image"
fi
stop "$saver_pid"

capture_window="" drawn_check=drawn
start_config c8-setup
[ "$note" = "$first_note" ] && pass "8-bit setup: the note says every feature works" || fail "8-bit setup: note '$note'"
focus_dialog
xdotool key Escape
wait_exit "$config_pid" 10
[ "$rc" = 0 ] || fail "8-bit setup: after Escape: $rc"
stop "$config_pid"

echo "wine_acceptance: screenshots in $artifacts"
if [ "$failures" -gt 0 ]; then
    echo "wine_acceptance: $failures check(s) failed"
    exit 1
fi
echo "wine_acceptance: all checks passed"
