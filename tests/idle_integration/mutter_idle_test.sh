#!/usr/bin/env bash
# vorla --idle on GNOME's compositor: mutter --nested --wayland --no-x11 on an Xvfb, in a private
# D-Bus session. Two idle seconds start -s through org.gnome.Mutter.IdleMonitor; a key ends it and
# two idle seconds later it starts again; while the session manager (a stand-in on the private bus)
# says idleness is inhibited it does not start, and after the inhibitor ends it starts only after
# another two idle seconds; over a locked session (GNOME's lock screen, a stand-in too) it never starts.
# Then GNOME on Xorg: mutter --x11 as an Xvfb's window manager, the saver on X11, motion ends it.
if [ -z "${VORLA_IDLE_TEST_BUS:-}" ]; then
    . "$(dirname "$0")/../support/artifacts.sh"
    need_tools mutter_idle_test dbus-run-session
    VORLA_IDLE_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/../sdl_integration/xvfb_common.sh" "$1" none
require_tools Xvfb xdotool mutter gdbus
# Debian's python3-dbus and python3-gi serve its own interpreter, whatever else PATH finds first.
PYTHON=/usr/bin/python3
need_condition mutter_idle_test "python3-dbus or python3-gi is not installed" "$PYTHON" -c "import dbus, gi"
source "$(dirname "$0")/idle_common.sh"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_xvfb 800x600x24

MUTTER_DEBUG_RESET_IDLETIME=1 mutter --nested --wayland --no-x11 >"$WORK/mutter.log" 2>&1 &
MUTTER=$!
PIDS+=("$MUTTER")
idle_monitor() {
    gdbus call --session --dest org.gnome.Mutter.IdleMonitor --object-path /org/gnome/Mutter/IdleMonitor/Core \
        --method "org.gnome.Mutter.IdleMonitor.$1" >/dev/null 2>&1
}
# wait_monitor: until the IdleMonitor answers on the session bus (up to 10 s).
wait_monitor() {
    for _ in $(seq 100); do
        idle_monitor GetIdletime && return 0
        sleep 0.1
    done
    fail "mutter did not start (no IdleMonitor on the session bus)"
}
wait_monitor
[ -S "$XDG_RUNTIME_DIR/wayland-0" ] || fail "mutter made no Wayland socket"
export WAYLAND_DISPLAY=wayland-0
"$PYTHON" "$(dirname "$0")/fake_session_services.py" gnome "$WORK/inhibited" "$WORK/locked" >"$WORK/manager.log" 2>&1 &
PIDS+=($!)
wait_line manager ready 10 || fail "the stand-in session manager did not start"

# Presses a key in mutter's window (the X focus follows the pointer there) until the line $2 is in
# log $1 (up to $3 seconds); sets PRESSED to the time of the last press.
press_until() {
    local deadline=$(($(date +%s) + $3))
    xdotool mousemove 400 300
    while [ "$(date +%s)" -le "$deadline" ]; do
        xdotool key x
        PRESSED=$(date +%s.%N)
        sleep 0.3
        grep -qF -- "$2" "$WORK/$1.log" && return 0
    done
    return 1
}

# --- started after two idle seconds, ended by a key, started again
idle_monitor ResetIdletime
start_watcher gnome --idle 2
expect_first_start gnome "GNOME's org.gnome.Mutter.IdleMonitor"
echo "mutter: started after two idle seconds through the IdleMonitor (process $SAVER_PID)"
press_until gnome "the saver (process $SAVER_PID) ended" 10 || fail "a key did not end the saver"
expect_restart gnome "$PRESSED" "exit 0"
echo "mutter: a key ended it; started again two seconds later (process $SAVER_PID)"
end_watcher

# --- held off while the session manager says idleness is inhibited
touch "$WORK/inhibited"
idle_monitor ResetIdletime
expect_held_off "a program inhibits idleness" rm "$WORK/inhibited"
echo "mutter: no start while inhibited; started 2 s after the inhibitor ended (process $SAVER_PID)"

# --- never over the lock screen
touch "$WORK/locked"
idle_monitor ResetIdletime
expect_never_over_lock 'rm "$WORK/locked"' 'xdotool mousemove 400 300 key x'
echo "mutter: nothing started over the lock screen; after it and a key, two idle seconds did"

# --- GNOME on Xorg: mutter as the X11 window manager of an Xvfb of its own; the saver is X11's
kill "$MUTTER"
wait "$MUTTER" 2>/dev/null
unset WAYLAND_DISPLAY
start_xvfb 800x600x24
MUTTER_DEBUG_RESET_IDLETIME=1 mutter --x11 --replace >"$WORK/mutter-x11.log" 2>&1 &
PIDS+=($!)
wait_monitor
idle_monitor ResetIdletime
start_watcher xorg --idle 2
expect_first_start xorg "GNOME's org.gnome.Mutter.IdleMonitor"
[ -n "$(saver_window "$SAVER_PID")" ] || fail "Xorg: the saver (process $SAVER_PID) shows no window"
move_until xorg "the saver (process $SAVER_PID) ended" 10 || fail "motion did not end the saver"
expect_restart xorg "$MOVED" "exit 0"
echo "mutter on Xorg: started after two idle seconds; motion ended it; started again two seconds later"
end_watcher
