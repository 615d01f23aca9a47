#!/usr/bin/env bash
# vorla -s on GNOME's compositor: a nested mutter (no layer shell: full-screen toplevels) with two
# dummy monitors at scales 1 and 2 in one window of an Xvfb, in a private D-Bus session. Mutter's own
# layout gives the scale-2 monitor as many logical units as pixels and configures the saver's window
# there at half that size: the whole picture shows, one picture across the monitors (the colour step
# at their seam no larger than inside each), a pointer's first report and a 1 px twitch do not end it,
# and a real movement does, with 0.
source "$(dirname "$0")/wayland_common.sh"
require_tools mutter dbus-run-session Xvfb xhost xwd xdotool convert compare identify
start_xvfb 1800x700

user_run
"${USER_RUN[@]}" MUTTER_DEBUG_NUM_DUMMY_MONITORS=2 MUTTER_DEBUG_DUMMY_MONITOR_SCALES=1,2 \
    dbus-run-session -- mutter --nested --wayland --no-x11 --wayland-display=gnome >"$WORK/mutter.log" 2>&1 &
PIDS+=("$!")
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/gnome" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/gnome" ] || skip "mutter does not start here: $(tail -3 "$WORK/mutter.log")"
export WAYLAND_DISPLAY=gnome
# Both 800 x 600 monitors (side by side in mutter's window at the top left) in one shot of the
# screen: "shoot NAME" makes NAME-0 and NAME-1.
shoot() { shoot_two "$1" 800x600 800; }
shoot before

start_saver gnome -s
grep -q "covering 2 of 2 outputs with 1600x600 at scale 1 in full-screen toplevels" "$WORK/gnome.log" ||
    fail "not one 1600x600 picture over both monitors ($(grep covering "$WORK/gnome.log"))"
two_outputs_one_picture 799 100 250 400 550 700
echo "mutter, scales 1 and 2: $(changed before-0 a-0), $(changed before-1 a-1) covered; one picture ($SEAM of 600" \
    "step at the seam, up to $INSIDE inside)"

# The pointer comes onto the scale-2 monitor: mutter's first report places it elsewhere. Nested
# mutter follows relative motion of the X pointer (xdotool's absolute moves only re-enter).
xdotool mousemove 1200 300
for _ in $(seq 50); do
    grep -q "the pointer came onto a surface of the saver's" "$WORK/gnome.log" && break
    sleep 0.1
done
grep -q "the pointer came onto a surface of the saver's" "$WORK/gnome.log" || fail "no pointer enter came"
positions=$(grep -c "the pointer at " "$WORK/gnome.log")
xdotool mousemove_relative 1 0
for _ in $(seq 50); do
    [ "$(grep -c "the pointer at " "$WORK/gnome.log")" -gt "$positions" ] && break
    sleep 0.1
done
[ "$(grep -c "the pointer at " "$WORK/gnome.log")" -gt "$positions" ] || fail "the 1 px twitch did not reach the saver"
# The picture's pixels are the X screen's here: the twitch lands where the X pointer is, on the
# surface mutter shows at half its buffer's size.
twitch=$(grep "the pointer at " "$WORK/gnome.log" | tail -1 | sed 's/.*the pointer at //')
case "$twitch" in 1200,300 | 1201,300) ;; *) fail "the pointer at 1201,300 of the screen is $twitch of the picture" ;; esac
sleep 0.3 # the loop's next turn, where a close would be seen
kill -0 "$SAVER" 2>/dev/null ||
    fail "a pointer's first report and a 1 px twitch ended the saver ($(grep "the pointer" "$WORK/gnome.log" | tr '\n' ' '))"
for _ in 1 2 3; do xdotool mousemove_relative 20 0; sleep 0.1; done
wait_exit "$SAVER" 5
[ "$CODE" = 0 ] || fail "a movement of 60 px: exit code $CODE (expected 0)"
echo "mutter: $(grep "the pointer at " "$WORK/gnome.log" | head -2 | cut -c8- | tr '\n' ' ')(first, twitch) left it running; 60 px ended it with 0"
echo PASS
