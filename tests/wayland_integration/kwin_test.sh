#!/usr/bin/env bash
# vorla -s on KDE Plasma's compositor with two outputs: kwin_wayland's X11 backend on an Xvfb of its
# own (its two output windows open at +0+0: moved apart, the screen is shot with xwd), in a private D-Bus
# session. Debian's kwin_wayland carries a file capability that refuses to start here, so a copy runs
# (its file name stays kwin_wayland: its Qt plugin checks the name), as the unprivileged user. -s
# lights both outputs with one picture (layer surfaces), and a key ends it with 0.
source "$(dirname "$0")/wayland_common.sh"
require_tools kwin_wayland dbus-run-session Xvfb xwininfo xdotool xhost xwd convert compare identify
start_xvfb 1400x600

mkdir -m 755 "$WORK/kwin"
cp "$(command -v kwin_wayland)" "$WORK/kwin/kwin_wayland"
chmod 755 "$WORK/kwin/kwin_wayland"
user_run
"${USER_RUN[@]}" dbus-run-session -- "$WORK/kwin/kwin_wayland" --x11-display "$DISPLAY" --output-count 2 \
    --width 640 --height 480 --socket kde --no-lockscreen >"$WORK/kwin.log" 2>&1 &
PIDS+=("$!")
for _ in $(seq 150); do [ -S "$XDG_RUNTIME_DIR/kde" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/kde" ] || skip "kwin_wayland does not start here: $(tail -3 "$WORK/kwin.log")"
export WAYLAND_DISPLAY=kde
windows=()
for _ in $(seq 50); do
    mapfile -t windows < <(xwininfo -root -children | awk '/"KDE Wayland Compositor/ { print $1 }' | sort)
    [ ${#windows[@]} = 2 ] && break
    sleep 0.1
done
[ ${#windows[@]} = 2 ] || fail "kwin's two output windows did not appear"
xdotool windowmove "${windows[0]}" 0 0 windowmove "${windows[1]}" 700 0
sleep 0.5
# Both outputs in one shot of the screen: "shoot NAME" makes NAME-0 and NAME-1.
shoot() { shoot_two "$1" 640x480 700; }
shoot before

start_saver kde -s
grep -q "covering 2 of 2 outputs with 1280x480 at scale 1$" "$WORK/kde.log" ||
    fail "not one picture over both outputs ($(grep covering "$WORK/kde.log"))"
two_outputs_one_picture 639 100 300 500
echo "kwin: both outputs lit ($(changed before-0 a-0), $(changed before-1 a-1) covered; $SEAM pixels step at the" \
    "seam, up to $INSIDE inside) and changing"
# KWin's X11 backend takes the keys its output window gets.
xdotool windowfocus --sync "${windows[0]}" key x
wait_exit "$SAVER" 5
[ "$CODE" = 0 ] || fail "a key: exit code $CODE (expected 0)"
grep -q "the pointer came onto" "$WORK/kde.log" && entered=yes || entered=no
echo "kwin: a key ended it with 0 (a pointer enter came: $entered)"
echo PASS
