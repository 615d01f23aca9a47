#!/usr/bin/env bash
# vorla -s ends when the mouse moves more than a few pixels, and refuses to start, quietly, while the
# cursor rests in the screen's bottom-right corner. Both need an X server that lets a client place the
# pointer; elsewhere the test is skipped.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 640x480x24
pointer_moves || skip "this X server does not let a client move its pointer"

# A mouse movement of more than a few pixels ends it too.
xdotool mousemove 320 240
start_saver move -s
wait_started move
xdotool mousemove 400 300
wait_exit "$SAVER" 20
[ "$CODE" = 0 ] || fail "move: exit code $CODE after moving the mouse"

# With the cursor in the bottom-right corner the saver refuses to start, quietly.
xdotool mousemove 639 479
VORLA_DEBUG=1 "$VORLA" -s >"$WORK/corner.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
wait_exit "$SAVER" 20
[ "$CODE" = 0 ] || fail "corner: exit code $CODE"
grep -q "bottom-right corner: not starting" "$WORK/corner.log" || fail "corner: the saver did not refuse"
echo PASS
