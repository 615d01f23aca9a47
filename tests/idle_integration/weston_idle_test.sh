#!/usr/bin/env bash
# vorla --idle on weston, which tells clients nothing of idleness (neither ext-idle-notify-v1 nor
# org_kde_kwin_idle): one line saying so, exit 2, and no fallback to XWayland's X11 idle time.
source "$(dirname "$0")/../wayland_integration/wayland_common.sh"
require_tools weston
user_run
"${USER_RUN[@]}" weston --socket=w --backend=headless-backend.so --use-pixman >"$WORK/weston.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/w" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/w" ] || fail "weston did not start"
export WAYLAND_DISPLAY=w DISPLAY=:9999 # an X display, as XWayland's would be, is not asked
user_run
err=$("${USER_RUN[@]}" "$VORLA" --idle 2 2>&1 >/dev/null)
code=$?
[ "$code" = 2 ] && [ "$(echo "$err" | wc -l)" = 1 ] && echo "$err" | grep -q "offers no idle protocol" ||
    fail "weston: exit $code, \"$err\""
echo "weston: exit 2, \"$err\""
