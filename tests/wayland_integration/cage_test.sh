#!/usr/bin/env bash
# vorla -s on cage, a kiosk compositor (no layer shell: full-screen toplevels), with two outputs
# (its default -m extend) on its X11 backend on an Xvfb: cage stretches every window over all its
# outputs, so one window shows the whole picture over both; it does not end by itself with the
# pointer resting over an output, and a pointer movement ends it with 0.
source "$(dirname "$0")/wayland_common.sh"
require_tools cage Xvfb xwininfo xdotool xhost xwd convert compare identify
start_xvfb 2100x800

# cage runs one program and ends with it: here one that shows nothing and outlives the test, but
# not its time limit (cage does not always end on SIGTERM: its program's end ends it).
user_run
"${USER_RUN[@]}" WLR_BACKENDS=x11 WLR_X11_OUTPUTS=2 WLR_RENDERER=pixman cage -m extend -- sleep 90 \
    >"$WORK/cage.log" 2>&1 &
CAGE=$!
PIDS+=("$CAGE")
socket=""
for _ in $(seq 100); do
    socket=$(ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep '^wayland-[0-9]*$' | head -1)
    [ -n "$socket" ] && break
    sleep 0.1
done
[ -n "$socket" ] || skip "cage's X11 backend does not start here: $(tail -3 "$WORK/cage.log")"
export WAYLAND_DISPLAY=$socket
windows=()
for _ in $(seq 50); do
    # Its output windows carry no name: the root's children, in the order they were made.
    mapfile -t windows < <(xwininfo -root -children | awk '/^ +0x[0-9a-f]+ .*[0-9]+x[0-9]+\+/ { print $1 }' |
        sort)
    [ ${#windows[@]} = 2 ] && break
    sleep 0.1
done
[ ${#windows[@]} = 2 ] || fail "cage's two output windows did not appear"
size=$(xwininfo -id "${windows[0]}" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
width=${size%x*}
# Without a window manager both open at 0,0; side by side each can be read on the screen.
xdotool windowmove "${windows[0]}" 0 0 windowmove "${windows[1]}" $((width + 10)) 0
sleep 0.5
# Both outputs in one shot of the screen: "shoot NAME" makes NAME-0 and NAME-1.
shoot() { shoot_two "$1" $size $((width + 10)); }
shoot before

# The pointer rests over the first output while the saver starts.
xdotool mousemove 100 100
start_saver kiosk -s
grep -q "in full-screen toplevels" "$WORK/kiosk.log" || fail "no full-screen toplevels"
for _ in $(seq 50); do
    grep -q "one window shows the picture" "$WORK/kiosk.log" && grep -c "started: " "$WORK/kiosk.log" | grep -q 2 && break
    sleep 0.1
done
grep -q "one window shows the picture" "$WORK/kiosk.log" || fail "the windows stay one per output"
two_outputs_one_picture $((width - 1)) 100 400 700
sleep 2
kill -0 "$SAVER" 2>/dev/null || fail "the saver ended by itself ($(grep "pointer" "$WORK/kiosk.log" | tr '\n' ' '))"
echo "cage: one window over both outputs ($(changed before-0 a-0), $(changed before-1 a-1) covered; $SEAM pixels" \
    "step at the seam, up to $INSIDE inside), still running after 3 s"
for x in 140 180 220; do xdotool mousemove "$x" 100; sleep 0.1; done
wait_exit "$SAVER" 5
[ "$CODE" = 0 ] || fail "a pointer movement: exit code $CODE (expected 0)"
echo "cage: a pointer movement ended it with 0"
for app in $(pgrep -P "$CAGE"); do kill "$app"; done
wait_exit "$CAGE" 10
echo PASS
