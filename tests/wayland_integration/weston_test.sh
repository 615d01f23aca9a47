#!/usr/bin/env bash
# vorla -s on weston, which has no layer shell: its X11 backend on Xvfb with two outputs, and the
# saver falls back to one full-screen toplevel on each; both outputs show it, and SIGTERM ends it
# with 0.
source "$(dirname "$0")/wayland_common.sh"
require_tools weston Xvfb xwininfo xdotool xhost xwd convert compare identify
start_xvfb 1400x600

user_run
"${USER_RUN[@]}" weston --socket=w --idle-time=0 --backend=x11-backend.so --use-pixman --output-count=2 \
    --width=640 --height=480 >"$WORK/weston.log" 2>&1 &
PIDS+=("$!")
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/w" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/w" ] || skip "weston's X11 backend does not start here: $(tail -3 "$WORK/weston.log")"
export WAYLAND_DISPLAY=w
windows=()
for _ in $(seq 50); do
    mapfile -t windows < <(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1 }')
    [ ${#windows[@]} = 2 ] && break
    sleep 0.1
done
[ ${#windows[@]} = 2 ] || fail "weston's two output windows did not appear"
# Without a window manager both open at 0,0; side by side each can be read on the screen.
xdotool windowmove "${windows[0]}" 0 0 windowmove "${windows[1]}" 700 0
sleep 1
xwd_png() { xwd -id "$1" -silent | convert xwd:- "$WORK/$2.png"; }
for i in 0 1; do xwd_png "${windows[$i]}" "before-$i"; done

start_saver fallback -s
grep -q "in full-screen toplevels" "$WORK/fallback.log" || fail "no fallback to full-screen toplevels"
grep -q "covering 2 of 2 outputs" "$WORK/fallback.log" || fail "not both outputs"
sleep 1
for i in 0 1; do xwd_png "${windows[$i]}" "a-$i"; done
sleep 0.5
for i in 0 1; do xwd_png "${windows[$i]}" "b-$i"; done
for i in 0 1; do
    at_least "$(changed before-$i a-$i)" 0.9 || fail "output $i is not covered ($(changed before-$i a-$i))"
    at_least "$(changed a-$i b-$i)" 0.05 || fail "output $i did not change ($(changed a-$i b-$i))"
done
end_saver fallback
echo "weston: full-screen toplevels on both outputs ($(changed before-0 a-0), $(changed before-1 a-1) covered)"
echo PASS
