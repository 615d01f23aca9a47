#!/usr/bin/env bash
# vorla -s --monitor 1 on a nested sway with three outputs (windows WL-1, WL-2, WL-3 of a headless
# sway): the number picks WL-2 once; when WL-1 is unplugged (its window closed) the saver stays on
# WL-2 rather than moving to the output that is now second, and when WL-2 goes it ends as when a
# named output goes (exit 2, one line).
source "$(dirname "$0")/wayland_common.sh"
require_tools sway swaymsg
start_sway 1
PARENT_SOCK=$SWAYSOCK PARENT_DISPLAY=$WAYLAND_DISPLAY
printf 'default_border none\nxwayland disable\n' >"$WORK/nested.config"
chmod 644 "$WORK/nested.config"
user_run
"${USER_RUN[@]}" WLR_BACKENDS=wayland WLR_WL_OUTPUTS=3 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$WORK/nested.config" >"$WORK/nested.log" 2>&1 &
PIDS+=("$!")
nested=""
for _ in $(seq 100); do
    nested=$(ls "$XDG_RUNTIME_DIR" | grep '^wayland-[0-9]*$' | grep -vx "$PARENT_DISPLAY" | head -1)
    [ -n "$nested" ] && as_user swaymsg -t get_tree | grep -q '"wlroots - WL-3"' && break
    sleep 0.1
done
as_user swaymsg -t get_tree | grep -q '"wlroots - WL-3"' || fail "the nested sway's three outputs did not appear"
export WAYLAND_DISPLAY=$nested
unset SWAYSOCK
unplug() { as_user env SWAYSOCK="$PARENT_SOCK" swaymsg "[title=\"wlroots - $1\"] kill" >/dev/null || fail "could not close $1"; }
covered() { grep "outputs covered: " "$SAVER_LOG" | tail -1 | sed 's/.*outputs covered: //'; }

start_saver monitor -s --monitor 1
[ "$(covered)" = WL-2 ] || fail "--monitor 1: covers $(covered), not WL-2"
unplug WL-1
for _ in $(seq 50); do
    [ "$(grep -c "outputs covered: " "$SAVER_LOG")" -ge 2 ] && grep -q "started: " <(sed -n '/outputs changed/,$p' "$SAVER_LOG") && break
    sleep 0.1
done
[ "$(grep -c "outputs covered: " "$SAVER_LOG")" -ge 2 ] || fail "WL-1 unplugged: no restart"
[ "$(covered)" = WL-2 ] || fail "WL-1 unplugged: --monitor 1 moved to $(covered)"
kill -0 "$SAVER" 2>/dev/null || fail "WL-1 unplugged: the saver ended ($(tail -1 "$SAVER_LOG"))"
echo "--monitor 1: WL-2, and WL-2 still once WL-1 was unplugged"
unplug WL-2
wait_exit "$SAVER" 10
[ "$CODE" = 2 ] || fail "WL-2 unplugged: exit $CODE (expected 2)"
grep -q "^vorla: --monitor WL-2: no such output; the compositor has 0 WL-3$" "$SAVER_LOG" ||
    fail "WL-2 unplugged: not the one line ($(grep -v "^vorla: [a-z]" "$SAVER_LOG" | tail -1))"
echo "--monitor 1: its output unplugged, it ended with 2: $(grep "no such output" "$SAVER_LOG" | cut -c8-)"
echo PASS
