#!/usr/bin/env bash
# vorla -s draws on the X screen that DISPLAY names, covers every RandR monitor of that screen, and
# with --monitor N lights monitor N alone.
source "$(dirname "$0")/xvfb_common.sh"
require_tools xrandr

# Fraction of non-black pixels of the area $2 (WxH+X+Y) of screenshot $1. A picture may have black
# areas of its own (its palette passes through black), so a monitor drawn on is told from one left
# black by "at least 0.3" against "at most 0.01", whatever image the random seed gives.
lit_in() {
    convert "xwd:$1" -crop "$2" +repage -fill white +opaque black -colorspace gray -format "%[fx:mean]" info:
}

# Whether every area of DRAWN ("screen:WxH+X+Y" ...) is at least 0.3 lit in fresh screenshots of the
# screens $SCREENS ($WORK/$LABEL-<screen>.xwd).
drawn_lit() {
    local base=${DISPLAY%.*} s area
    for s in $SCREENS; do xwd -display "$base.$s" -root -silent >"$WORK/$LABEL-$s.xwd"; done
    for area in $DRAWN; do
        at_least "$(lit_in "$WORK/$LABEL-${area%%:*}.xwd" "${area#*:}")" 0.3 || return 1
    done
}

# Runs vorla -s with the arguments given under $DISPLAY; leaves its log in $WORK/$LABEL.log and
# screenshots of the screens $SCREENS in $WORK/$LABEL-<screen>.xwd, taken once the areas DRAWN are
# lit (or the wait gave up), then ends it with a key press.
run_fullscreen() {
    local log="$WORK/$LABEL.log"
    start_saver "$LABEL" -s "$@"
    wait_started "$LABEL"
    wait_until drawn_lit
    xdotool key space
    wait_exit "$SAVER" 20
    [ "$CODE" = 0 ] || fail "$LABEL: exit code $CODE after a key press"
    grep -q "closing; teardown ran" "$log" || fail "$LABEL: the teardown did not run"
}

# --- two X screens: DISPLAY=:N.1 means screen 1
start_xvfb 640x480x24 -screen 1 800x600x24
base=$DISPLAY
SCREENS="0 1"
LABEL=screen1
DRAWN=1:800x600+0+0
DISPLAY=$base.1 run_fullscreen
on0=$(lit_in "$WORK/screen1-0.xwd" 640x480+0+0)
on1=$(lit_in "$WORK/screen1-1.xwd" 800x600+0+0)
at_least "$on1" 0.3 || fail "screen 1: only $on1 lit"
at_least 0.01 "$on0" || fail "screen 1: screen 0 was drawn on ($on0 lit)"
grep -q "started: 800x600" "$WORK/screen1.log" || fail "screen 1: not started at screen 1's size"
echo "DISPLAY=$base.1: screen 1 $on1 lit, screen 0 $on0"
kill "${PIDS[0]}"
wait "${PIDS[0]}" 2>/dev/null
PIDS=()

# --- one screen with RandR 1.5 monitors (-noreset: monitors last only while the server does not reset)
start_xvfb 960x300x24 -noreset
SCREENS=0
set_monitors() { # $1: count; equal monitors side by side
    local n=$1 w=$((960 / $1)) i
    for m in $(xrandr --listmonitors | awk -F'[ :]+' '/^ *[0-9]+:/ { print $3 }' | tr -d '+*'); do
        xrandr --delmonitor "$m" >/dev/null 2>&1
    done
    xrandr --setmonitor M0 "$w/80x300/80+0+0" screen >/dev/null
    for i in $(seq 1 $((n - 1))); do xrandr --setmonitor "M$i" "$w/80x300/80+$((i * w))+0" none; done
    [ "$(xrandr --listmonitors | head -1)" = "Monitors: $n" ] || fail "xrandr did not set $n monitors"
}
for n in 2 3; do
    set_monitors "$n"
    w=$((960 / n))
    LABEL="all-$n"
    DRAWN=$(for i in $(seq 0 $((n - 1))); do echo "0:${w}x300+$((i * w))+0"; done)
    run_fullscreen
    for i in $(seq 0 $((n - 1))); do
        lit=$(lit_in "$WORK/$LABEL-0.xwd" "${w}x300+$((i * w))+0")
        at_least "$lit" 0.3 || fail "$n monitors: monitor $i only $lit lit"
    done
    echo "$n monitors: every monitor lit"
    LABEL="one-of-$n"
    DRAWN="0:${w}x300+$w+0"
    run_fullscreen --monitor 1
    for i in $(seq 0 $((n - 1))); do
        lit=$(lit_in "$WORK/$LABEL-0.xwd" "${w}x300+$((i * w))+0")
        if [ "$i" = 1 ]; then
            at_least "$lit" 0.3 || fail "$n monitors, --monitor 1: monitor 1 only $lit lit"
        else
            at_least 0.01 "$lit" || fail "$n monitors, --monitor 1: monitor $i drawn on ($lit lit)"
        fi
    done
    grep -q "started: ${w}x300" "$WORK/$LABEL.log" || fail "--monitor 1: not started at the monitor's size"
    echo "$n monitors, --monitor 1: only monitor 1 lit"
done
"$VORLA" -s --monitor 3 >"$WORK/bad.log" 2>&1
code=$?
[ "$code" = 2 ] || fail "--monitor 3 of 3: exit code $code"
grep -q "^vorla: --monitor 3: there are 3 monitors (0 to 2)" "$WORK/bad.log" || fail "--monitor 3: $(cat "$WORK/bad.log")"
echo PASS
