#!/usr/bin/env bash
# End-to-end test of the setup dialog on a private Xvfb display.
#
#   setup_dialog_test.sh <case> <artifact-dir> <program> [arguments...]
#
# case ok:     a click on OK ends the dialog with exit code 1 and writes the eight settings.
# case escape: Escape ends it with exit code 0 and writes nothing.
# case sliders: a page click and End on the Delay slider, a drag of the Density thumb to the right
#              end; OK writes Delay 1000 and Density 100.
# case unsaved: the settings file is a link to /dev/null: OK shows a message box and leaves the
#              dialog open; after the message, Cancel ends it with exit code 0 (nothing was saved).
# case keyboard: without the mouse: Tab reaches every control once a cycle, in reading order; the
#              arrow keys, Home and End move a focused slider; the Type's tooltip names the type;
#              Return is OK. The value boxes' text is readable (4.5:1 or more against their face).
# case password: with the flag saved, "Set Password..." says who owns passwords instead of nothing.
# case links:  WWW opens the links dialog centred on the screen; a link button hands its address to
#              the opener; Escape closes the links dialog and Cancel the setup dialog.
# The program is the setup dialog's (vorla-setup, or vorla -c). A screenshot of each case is left in
# the artifact directory. Without the X tools the test is skipped (exit 77).
set -euo pipefail
case_name=$1
artifacts=$2
shift 2
. "$(dirname "$0")/../support/artifacts.sh"
need_tools setup_dialog_test Xvfb xdotool xwd convert

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number itself and says it once it accepts connections, so
# tests started together can never share one.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for i in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "could not start Xvfb"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"

export VORLA_CONFIG_DIR="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export VORLA_URL_OPENER="$work/opener.sh"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/opened"\n' "$work" >"$VORLA_URL_OPENER"
chmod 700 "$VORLA_URL_OPENER"
# Font libraries keep caches for the life of the process; they are not our leaks.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:${LSAN_OPTIONS:-}"

if [ "$case_name" = keyboard ]; then
    export VORLA_DEBUG=1 # the dialog then says which control has the keyboard
elif [ "$case_name" = password ]; then
    mkdir -m 700 "$VORLA_CONFIG_DIR"
    printf '[Screen Saver.Vorla]\nPWProtected=1\n' >"$VORLA_CONFIG_DIR/control.ini"
fi
if [ "$case_name" = unsaved ]; then
    mkdir -m 700 "$VORLA_CONFIG_DIR"
    ln -s /dev/null "$VORLA_CONFIG_DIR/control.ini"
fi

"$@" >"$work/app.log" 2>&1 &
app_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorla Setup$' | head -n 1)
[ -n "$window" ] || { echo "the setup dialog did not appear"; cat "$work/app.log"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
mkdir -p "$artifacts"
xwd -root | convert xwd:- "$artifacts/setup-dialog-$case_name.png"

# The centre of a control given in dialog units of the 289 x 187 setup dialog.
click_at_units() {
    local ux=$1 uy=$2
    xdotool mousemove $((X + WIDTH * ux / 289)) $((Y + HEIGHT * uy / 187)) click 1
}
press() {
    xdotool mousemove $((X + 10)) $((Y + 10))
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2"
}
# Waits (at most 10 s) for the program to end; its exit code goes to $code.
finish() {
    code=0
    for i in $(seq 1 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$app_pid" || code=$?
    app_pid=""
}

# The controls that have had the keyboard, in order, from the dialog's debug lines.
focus_trail() {
    sed -n 's/^vorla: dialog "Vorla Setup": the keyboard is at control \([0-9]*\).*/\1/p' "$work/app.log" | tr '\n' ' '
}
# Waits (at most 10 s) until the keyboard has moved N times since the trail was $1.
wait_for_moves() {
    local before=$1 moves=$2 i
    for i in $(seq 1 100); do
        [ "$(focus_trail | wc -w)" -ge $(($(echo "$before" | wc -w) + moves)) ] && return 0
        sleep 0.1
    done
    echo "the keyboard did not move $moves times: $(focus_trail)"
    exit 1
}
# A message box has the dialog's caption: waits (at most 10 s) for a second window of that name and
# sets $alert to it; close_alert answers it with Return and waits (5 s) until it is gone.
wait_for_alert() {
    alert=""
    for i in $(seq 1 100); do
        alert=$(xdotool search --onlyvisible --name '^Vorla Setup$' | grep -vx "$window" | head -n 1 || true)
        [ -n "$alert" ] && return 0
        sleep 0.1
    done
    return 1
}
close_alert() {
    press "$alert" Return
    for i in $(seq 1 50); do xdotool search --onlyvisible --name '^Vorla Setup$' | grep -qvx "$window" || break; sleep 0.1; done
}
# Relative luminance of an sRGB grey level from 0 to 1, times 10000.
luminance() {
    awk -v v="$1" 'BEGIN { l = v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ^ 2.4; printf "%d", l * 10000 }'
}

case "$case_name" in
ok)
    click_at_units 262 19 # OK at 239, 6, 46 x 26
    finish
    [ "$code" = 1 ] || { echo "OK ended with $code, not 1"; cat "$work/app.log"; exit 1; }
    keys=$(grep -o '^[A-Za-z]*=' "$VORLA_CONFIG_DIR/control.ini" | tr -d '=' | tr '\n' ' ')
    [ "$keys" = "NumPts Density Type Delay Effect Tweak PWProtected Shifted " ] ||
        { echo "keys written: $keys"; cat "$VORLA_CONFIG_DIR/control.ini"; exit 1; }
    grep -qx 'NumPts=2' "$VORLA_CONFIG_DIR/control.ini"
    grep -qx 'Density=27' "$VORLA_CONFIG_DIR/control.ini"
    ;;
escape)
    click_at_units 100 40 # a click on the dialog's face gives it the keyboard
    press "$window" Escape
    finish
    [ "$code" = 0 ] || { echo "Escape ended with $code, not 0"; cat "$work/app.log"; exit 1; }
    [ ! -e "$VORLA_CONFIG_DIR/control.ini" ] || { echo "Escape wrote settings"; cat "$VORLA_CONFIG_DIR/control.ini"; exit 1; }
    ;;
sliders)
    # Sliders at x 70, 78 wide, 12 high; arrows as wide as the bar is high; the thumb as wide.
    sx=$((X + WIDTH * 70 / 289)); sw=$((WIDTH * 78 / 289)); sh=$((HEIGHT * 12 / 187))
    arrow=$(( sh < sw / 2 ? sh : sw / 2 )); trough=$((sw - 3 * arrow))
    delay_y=$((Y + HEIGHT * 70 / 187)); density_y=$((Y + HEIGHT * 38 / 187))
    xdotool mousemove $((sx + sw - arrow - 3)) "$delay_y" click 1 # page right, and the keyboard
    press "$window" End # the window is focused anew: the scroll bar keeps the keyboard
    thumb=$((sx + arrow + 26 * trough / 99 + arrow / 2)) # Density at 27 of 1-100
    xdotool mousemove "$thumb" "$density_y" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do xdotool mousemove $((thumb + step * trough / 8)) "$density_y"; sleep 0.05; done
    xdotool mousemove $((sx + sw)) "$density_y" mouseup 1
    sleep 0.3
    xwd -root | convert xwd:- "$artifacts/setup-dialog-sliders-moved.png"
    click_at_units 262 19
    finish
    [ "$code" = 1 ] || { echo "OK ended with $code, not 1"; cat "$work/app.log"; exit 1; }
    grep -qx 'Delay=1000' "$VORLA_CONFIG_DIR/control.ini" || { cat "$VORLA_CONFIG_DIR/control.ini"; exit 1; }
    grep -qx 'Density=100' "$VORLA_CONFIG_DIR/control.ini" || { cat "$VORLA_CONFIG_DIR/control.ini"; exit 1; }
    grep -qx 'NumPts=2' "$VORLA_CONFIG_DIR/control.ini"
    ;;
keyboard)
    # The NumPts value box at 152, 16, 26 x 12, inside its border: its darkest ink against its face.
    bx=$((X + WIDTH * 152 / 289 + 3)); by=$((Y + HEIGHT * 16 / 187 + 3))
    bw=$((WIDTH * 26 / 289 - 6)); bh=$((HEIGHT * 12 / 187 - 6))
    read -r ink face < <(convert "$artifacts/setup-dialog-$case_name.png" -crop "${bw}x${bh}+${bx}+${by}" \
        -colorspace gray -format '%[fx:minima] %[fx:maxima]\n' info:)
    contrast=$(( ($(luminance "$face") + 500) * 100 / ($(luminance "$ink") + 500) ))
    [ "$contrast" -ge 450 ] || { echo "value box contrast $contrast/100 (ink $ink, face $face), under 4.5:1"; exit 1; }
    xdotool mousemove $((X + 10)) $((Y + 10))
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    wait_for_moves "" 1 # OK, the first tab stop, has the keyboard
    # One cycle of Tab from OK, and one more to come back to it.
    start=$(focus_trail)
    for i in $(seq 1 18); do xdotool key Tab; done
    wait_for_moves "$start" 18
    cycle=$(focus_trail | cut -d' ' -f$(($(echo "$start" | wc -w) + 1))-)
    expected="2 3 1010 1007 1008 1009 1011 1019 1021 1023 1012 1013 1016 1017 1014 1018 108 1 "
    [ "$cycle" = "$expected" ] || { echo "Tab went through: $cycle"; echo "expected:         $expected"; exit 1; }
    # NumPts to its end, Density to its start, Type one down, Delay two up, then Return.
    trail=$(focus_trail); xdotool key Tab Tab Tab; wait_for_moves "$trail" 3
    xdotool key End
    trail=$(focus_trail); xdotool key Tab; wait_for_moves "$trail" 1
    xdotool key Home
    trail=$(focus_trail); xdotool key Tab; wait_for_moves "$trail" 1
    xdotool key Left
    # Back and forth: the Type slider is announced again, with the tooltip of its new value.
    trail=$(focus_trail); xdotool key shift+Tab Tab; wait_for_moves "$trail" 2
    grep -q 'control 1008 "", tooltip Vorla Type 3: Interference$' "$work/app.log" ||
        { echo "the Type slider does not name type 3"; grep 'control 1008' "$work/app.log"; exit 1; }
    trail=$(focus_trail); xdotool key Tab; wait_for_moves "$trail" 1
    xdotool key Right Right Return
    finish
    [ "$code" = 1 ] || { echo "Return ended with $code, not 1"; cat "$work/app.log"; exit 1; }
    for line in NumPts=4 Density=1 Type=3 Delay=22 Effect=4; do
        grep -qx "$line" "$VORLA_CONFIG_DIR/control.ini" || { echo "no $line"; cat "$VORLA_CONFIG_DIR/control.ini"; exit 1; }
    done
    ;;
password)
    click_at_units 236 170 # "Set Password..." at 193, 163, 86 x 15
    wait_for_alert || { echo "\"Set Password...\" showed nothing"; cat "$work/app.log"; exit 1; }
    xwd -root | convert xwd:- "$artifacts/setup-dialog-password-note.png"
    close_alert
    click_at_units 262 49 # Cancel
    finish
    [ "$code" = 0 ] || { echo "Cancel ended with $code, not 0"; cat "$work/app.log"; exit 1; }
    ;;
unsaved)
    click_at_units 262 19 # OK
    wait_for_alert || { echo "no message box after a failed OK"; cat "$work/app.log"; exit 1; }
    sleep 0.3
    xwd -root | convert xwd:- "$artifacts/setup-dialog-unsaved.png"
    kill -0 "$app_pid" || { echo "the dialog ended although nothing was saved"; exit 1; }
    close_alert
    click_at_units 262 49 # Cancel
    finish
    [ "$code" = 0 ] || { echo "Cancel after a failed OK ended with $code, not 0"; cat "$work/app.log"; exit 1; }
    [ "$(readlink "$VORLA_CONFIG_DIR/control.ini")" = /dev/null ] || { echo "the link was replaced"; exit 1; }
    ;;
links)
    click_at_units 262 77 # WWW at 239, 64, 46 x 26
    links=$(timeout 20 xdotool search --sync --onlyvisible --name '^Links to the WWW$' | head -n 1)
    [ -n "$links" ] || { echo "the links dialog did not appear"; exit 1; }
    sleep 0.5
    xwd -root | convert xwd:- "$artifacts/links-dialog.png"
    eval "$(xdotool getwindowgeometry --shell "$links" | sed 's/^/L_/')"
    # Centred on the 1024 x 768 screen (within a pixel of rounding).
    dx=$((L_X + L_WIDTH / 2 - 512)); dy=$((L_Y + L_HEIGHT / 2 - 384))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || { echo "links dialog at $L_X,$L_Y not centred"; exit 1; }
    # "Go to the TAVI home page" at 4, 70, 148 x 12 of the 211 x 127 dialog.
    xdotool mousemove $((L_X + L_WIDTH * 78 / 211)) $((L_Y + L_HEIGHT * 76 / 127)) click 1
    for i in $(seq 1 100); do [ -s "$work/opened" ] && break; sleep 0.1; done
    grep -q '^https://' "$work/opened" || { echo "no address reached the opener"; exit 1; }
    [ "$(wc -l <"$work/opened")" = 1 ] || { echo "the opener got more than one argument"; exit 1; }
    press "$links" Escape
    for i in $(seq 1 50); do xdotool search --onlyvisible --name '^Links to the WWW$' >/dev/null || break; sleep 0.1; done
    click_at_units 262 49 # Cancel at 239, 36, 46 x 26
    finish
    [ "$code" = 0 ] || { echo "Cancel ended with $code, not 0"; cat "$work/app.log"; exit 1; }
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "setup dialog $case_name: passed"
