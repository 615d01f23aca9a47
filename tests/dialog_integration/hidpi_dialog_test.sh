#!/usr/bin/env bash
# The setup dialog on a HiDPI desktop (Xft.dpi: 192): twice the size of the same dialog at 96 dots per
# inch, with its controls where the scaled template puts them (clicks at the scaled places of the Ramp
# radio button, the Shifted box, the Density slider's right arrow, WWW and OK do what they should), and
# it carries the class "vorla" and the saver's icon.
#
#   hidpi_dialog_test.sh <artifact-dir> <program> [arguments...]
set -euo pipefail
artifacts=$1
shift
. "$(dirname "$0")/../support/artifacts.sh"
need_tools hidpi_dialog_test Xvfb xdotool xwd xrdb xprop convert
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# -noreset: the resources set with xrdb last while no client is connected.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "could not start Xvfb"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
export VORLA_CONFIG_DIR="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export VORLA_URL_OPENER=true
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:${LSAN_OPTIONS:-}"
mkdir -p "$artifacts"

# Starts the dialog; sets APP, WINDOW and its X, Y, WIDTH, HEIGHT.
open_dialog() {
    "$@" >"$work/app.log" 2>&1 &
    APP=$!
    pids+=("$APP")
    WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorla Setup$' | head -n 1)
    [ -n "$WINDOW" ] || { echo "the setup dialog did not appear"; cat "$work/app.log"; exit 1; }
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
}
click_at_units() { # the centre of a control, in dialog units of the 289 x 187 template
    xdotool mousemove $((X + WIDTH * $1 / 289)) $((Y + HEIGHT * $2 / 187)) click 1
    sleep 0.2
}
finish() { # waits for the dialog's process; its exit code goes to CODE
    CODE=0
    for _ in $(seq 100); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
    wait "$APP" || CODE=$?
}

open_dialog "$@"
width1=$WIDTH height1=$HEIGHT
xwd -id "$WINDOW" -silent | convert xwd:- "$artifacts/setup-dialog-96dpi.png"
click_at_units 262 49 # Cancel
finish

xrdb -merge <<<"Xft.dpi: 192"
open_dialog "$@"
xwd -id "$WINDOW" -silent | convert xwd:- "$artifacts/setup-dialog-192dpi.png"
echo "96 dpi: ${width1}x$height1; 192 dpi: ${WIDTH}x$HEIGHT"
for pair in "$WIDTH $width1" "$HEIGHT $height1"; do
    read -r big small <<<"$pair"
    diff=$((big - 2 * small))
    [ "${diff#-}" -le 2 ] || { echo "not twice the size: ${WIDTH}x$HEIGHT against ${width1}x$height1"; exit 1; }
done
xprop -id "$WINDOW" WM_CLASS | grep -q '= "vorla"' || { echo "class: $(xprop -id "$WINDOW" WM_CLASS)"; exit 1; }
# sed reads the whole listing: head would close the pipe early, which pipefail counts as a failure.
# The saver's icon, its largest bitmap (the .ico's 256-pixel image is PNG, which X is not given).
icon=$(xprop -id "$WINDOW" _NET_WM_ICON | sed -n 1p)
side=$(echo "$icon" | sed -n 's/.*Icon (\([0-9]*\) x \1).*/\1/p')
[ -n "$side" ] && [ "$side" -ge 32 ] || { echo "no square icon of 32 pixels or more: $icon"; exit 1; }

click_at_units 214 23  # Ramp (194, 15, 40 x 16)
click_at_units 213 116 # Shifted (194, 110, 38 x 13)
click_at_units 143 38  # the Density slider's right arrow (70, 32, 78 x 12): 27 -> 28
click_at_units 262 77  # WWW
links=$(timeout 10 xdotool search --sync --onlyvisible --name '^Links to the WWW$' | head -n 1)
[ -n "$links" ] || { echo "WWW did not open the links dialog"; exit 1; }
xdotool mousemove $((X + 10)) $((Y + 10))
xdotool windowfocus --sync "$links" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Links to the WWW$' >/dev/null || break; sleep 0.1; done
click_at_units 262 19 # OK
finish
[ "$CODE" = 1 ] || { echo "OK ended with $CODE, not 1"; cat "$work/app.log"; exit 1; }
for expected in Effect=0 Shifted=1 Density=28; do
    grep -qx "$expected" "$VORLA_CONFIG_DIR/control.ini" ||
        { echo "expected $expected:"; cat "$VORLA_CONFIG_DIR/control.ini"; exit 1; }
done
echo PASS
