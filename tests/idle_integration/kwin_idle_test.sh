#!/usr/bin/env bash
# vorla --idle on KDE's compositor: kwin_wayland --virtual (a copy of the binary without its file
# capability, which refuses to start here, but still named kwin_wayland, as its Qt plugin checks the
# name), run as an unprivileged user in its own D-Bus session. Two idle seconds start -s through
# ext-idle-notify-v1; when the saver ends, two idle seconds later it starts again.
source "$(dirname "$0")/../wayland_integration/wayland_common.sh"
require_tools kwin_wayland dbus-run-session
source "$(dirname "$0")/idle_common.sh"
cp "$(command -v kwin_wayland)" "$WORK/kwin_wayland"
chmod 755 "$WORK/kwin_wayland"
user_run
"${USER_RUN[@]}" QT_QPA_PLATFORM=offscreen dbus-run-session -- "$WORK/kwin_wayland" --virtual --socket wayland-kwin \
    --width 640 --height 480 >"$WORK/compositor.log" 2>&1 &
SESSION=$!
PIDS+=("$SESSION")
for _ in $(seq 150); do
    [ -S "$XDG_RUNTIME_DIR/wayland-kwin" ] && break
    kill -0 "$SESSION" 2>/dev/null || break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/wayland-kwin" ] || fail "kwin_wayland did not start"
# dbus-run-session does not end its program when it is ended: the compositor is ended by its own id.
KWIN=$(pgrep -x -P "$SESSION" kwin_wayland)
[ -n "$KWIN" ] && PIDS=("$KWIN" "${PIDS[@]}")
export WAYLAND_DISPLAY=wayland-kwin
user_run
RUN_AS=("${USER_RUN[@]}")

start_watcher kwin --idle 2
expect_first_start kwin "the Wayland compositor's ext-idle-notify-v1"
echo "kwin: started after two idle seconds through ext-idle-notify-v1 (process $SAVER_PID)"
# The virtual backend has no input devices: the saver is ended as a user's session would end it.
kill -TERM "$SAVER_PID"
expect_restart kwin "$(date +%s.%N)" "signal 15"
echo "kwin: started again two idle seconds after the saver ended (process $SAVER_PID)"
end_watcher
