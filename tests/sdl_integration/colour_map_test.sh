#!/usr/bin/env bash
# --colour-map: the X server looks the colours up. The window is of a DirectColor visual, every pixel
# carries its index in all three channels, the window's colour map holds the system palette (the
# twenty fixed colours exact, the animated ones changing while the pixels stay), and full screen
# installs that map, over one monitor or several. A screen without such a visual falls back to the
# CPU lookup with one line.
source "$(dirname "$0")/xvfb_common.sh"
COLOURS=$3
require_tools xrandr

field() { sed -E "s/(^|.* )$1=([^ ]+).*/\2/" <<<"$2"; }

# Waits for the saver's log $1 to name its presenter; prints that line.
presenter_of() {
    wait_for_line "$1" "started: .*presenter" "$SAVER" && grep -m1 "started: .*presenter" "$1"
}

# Whether the frozen saver's window (read into SHOT) has each field named at least the value after
# it: shot_has lit 0.3 coloured 0.3.
shot_has() {
    kill -STOP "$SAVER"
    SHOT=$("$COLOURS" "$WINDOW")
    kill -CONT "$SAVER"
    while [ $# -gt 0 ]; do
        at_least "$(field "$1" "$SHOT")" "$2" || return 1
        shift 2
    done
}

# Whether the colours moved since the picture $1 was read.
colours_moved() {
    kill -STOP "$SAVER"
    SHOT=$("$COLOURS" "$WINDOW")
    kill -CONT "$SAVER"
    [ "$(field cells "$SHOT")" != "$(field cells "$1")" ]
}

start_xvfb 640x480x24
start_saver full -s --colour-map
WINDOW=$(saver_window "$SAVER")
[ -n "$WINDOW" ] || fail "full screen: no saver window"
presenter_of "$WORK/full.log" | grep -q "presenter colour map" || fail "full screen: the colour map is not the presenter"
wait_until shot_has lit 0.3 coloured 0.3 # the picture that was lit and coloured is the one checked
echo "full screen: $SHOT"
first=$SHOT
[ "$(field class "$first")" = DirectColor ] || fail "full screen: the window is not DirectColor"
[ "$(field unequal "$first")" = 0 ] || fail "full screen: pixels that are not an index in every channel"
[ "$(field statics "$first")" = 0 ] || fail "full screen: fixed colours wrong in the colour map"
[ "$(field installed "$first")" = 1 ] || fail "full screen: the colour map is not installed"
at_least "$(field lit "$first")" 0.3 || fail "full screen: too little of the window is lit"
at_least "$(field coloured "$first")" 0.3 || fail "full screen: the window shows greys, not colours"
wait_until colours_moved "$first" || fail "the colours did not move"
echo "later: $SHOT"
[ "$(field unequal "$SHOT")" = 0 ] || fail "later: pixels that are not an index in every channel"
end_saver "full screen"

# A window of its own shows its map when the window manager installs it; the saver does not.
start_saver window -w --colour-map
WINDOW=$(saver_window "$SAVER")
[ -n "$WINDOW" ] || fail "-w: no saver window"
wait_until shot_has coloured 0.3
echo "-w: $SHOT"
[ "$(field installed "$SHOT")" = 0 ] || fail "-w: the saver installed its colour map over the desktop's"
[ "$(field unequal "$SHOT")" = 0 ] || fail "-w: pixels that are not an index in every channel"
at_least "$(field coloured "$SHOT")" 0.3 || fail "-w: the window shows greys, not colours"
# The window (and its colour map) is the saver's own: the window manager's close button ends it.
"$TEST_WINDOW" --close "$WINDOW"
wait_exit "$SAVER" 10
[ "$CODE" = 0 ] || fail "-w: exit code $CODE after the close button"

# One of two monitors: full screen is a window of the saver's own over that part of the screen,
# made with the same visual.
xrandr --setmonitor M0 320/80x480/80+0+0 screen >/dev/null
xrandr --setmonitor M1 320/80x480/80+320+0 none >/dev/null
start_saver cover -s --colour-map --monitor 1
WINDOW=$(saver_window "$SAVER")
[ -n "$WINDOW" ] || fail "monitor 1: no saver window"
presenter_of "$WORK/cover.log" | grep -q "presenter colour map" || fail "monitor 1: not the colour map"
grep -q "full screen: 2 monitor(s), covering 320x480+320+0" "$WORK/cover.log" ||
    fail "monitor 1: not the second one covered"
wait_until shot_has coloured 0.3
echo "monitor 1: $SHOT"
[ "$(field class "$SHOT")" = DirectColor ] || fail "monitor 1: the window is not DirectColor"
[ "$(field installed "$SHOT")" = 1 ] || fail "monitor 1: the colour map is not installed"
[ "$(field unequal "$SHOT")" = 0 ] || fail "monitor 1: pixels that are not an index in every channel"
at_least "$(field coloured "$SHOT")" 0.3 || fail "monitor 1: the window shows greys, not colours"
end_saver "monitor 1"
kill "$XVFB"

# 16 bits: DirectColor of 5-6-5 has too few cells for 256 colours.
start_xvfb 640x480x16
start_saver s16 -s --colour-map
wait_started s16
grep -q "^vorla: --colour-map: the X screen has no DirectColor visual .*; looking the colours up on the CPU$" \
    "$WORK/s16.log" || fail "16 bits: no word of the fallback"
presenter_of "$WORK/s16.log" | grep -q "presenter cpu" || fail "16 bits: not drawn by the CPU lookup"
wait_lit root 0.3 || fail "16 bits: only $LIT of the screen is lit"
end_saver "16 bits"
echo PASS
