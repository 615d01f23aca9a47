#!/usr/bin/env bash
# vorla --idle on X11 under MATE (Xvfb, a private D-Bus session, MATE's screen saver a stand-in that
# owns org.mate.ScreenSaver): while it names an inhibitor the saver does not start, and it starts two
# idle seconds after the inhibitor ends; while MATE's screen saver is active (its lock) nothing starts,
# and after it and input, two idle seconds start the saver.
if [ -z "${VORLA_IDLE_TEST_BUS:-}" ]; then
    . "$(dirname "$0")/../support/artifacts.sh"
    need_tools mate_idle_test dbus-run-session
    VORLA_IDLE_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/../sdl_integration/xvfb_common.sh" "$1" none
require_tools Xvfb xdotool
PYTHON=/usr/bin/python3 # Debian's python3-dbus and python3-gi serve its own interpreter
need_condition mate_idle_test "python3-dbus or python3-gi is not installed" "$PYTHON" -c "import dbus, gi"
source "$(dirname "$0")/idle_common.sh"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
start_xvfb 640x480x24
"$PYTHON" "$(dirname "$0")/fake_session_services.py" mate "$WORK/inhibited" "$WORK/locked" >"$WORK/mate.log" 2>&1 &
PIDS+=($!)
wait_line mate ready 10 || fail "the stand-in for MATE's screen saver did not start"

# --- held off while MATE's screen saver names an inhibitor
touch "$WORK/inhibited"
xdotool mousemove 10 10 # the idle time counts from here
expect_held_off "a program inhibits idleness" rm "$WORK/inhibited"
echo "MATE: no start while inhibited; started 2 s after the inhibitor ended (process $SAVER_PID)"

# --- never while MATE's screen saver is active
touch "$WORK/locked"
expect_never_over_lock 'rm "$WORK/locked"' 'xdotool mousemove 30 40 mousemove 60 80'
echo "MATE: nothing started while its screen saver is active; after it and motion, two idle seconds did"
