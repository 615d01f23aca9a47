#!/usr/bin/env bash
# vorla --idle on GNOME's compositor: mutter --nested --wayland --no-x11 on an Xvfb, in a private
# D-Bus session. Two idle seconds start -s through org.gnome.Mutter.IdleMonitor; a key ends it and
# two idle seconds later it starts again; while the session manager (a stand-in on the private bus)
# says idleness is inhibited it does not start, and after the inhibitor ends it starts only after
# another two idle seconds; over a locked session (GNOME's lock screen, a stand-in too) it never starts.
if [ -z "${VORLA_IDLE_TEST_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed"; exit 77; }
    VORLA_IDLE_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/../sdl_integration/xvfb_common.sh" "$1" none
require_tools Xvfb xdotool mutter gdbus
# Debian's python3-dbus and python3-gi serve its own interpreter, whatever else PATH finds first.
PYTHON=/usr/bin/python3
"$PYTHON" -c "import dbus, gi" 2>/dev/null || skip "python3-dbus or python3-gi is not installed"
source "$(dirname "$0")/idle_common.sh"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_xvfb 800x600x24

MUTTER_DEBUG_RESET_IDLETIME=1 mutter --nested --wayland --no-x11 >"$WORK/mutter.log" 2>&1 &
PIDS+=($!)
idle_monitor() {
    gdbus call --session --dest org.gnome.Mutter.IdleMonitor --object-path /org/gnome/Mutter/IdleMonitor/Core \
        --method "org.gnome.Mutter.IdleMonitor.$1" >/dev/null 2>&1
}
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && idle_monitor GetIdletime && break
    sleep 0.1
done
idle_monitor GetIdletime || fail "mutter did not start (no IdleMonitor on the session bus)"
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

# --- started after two idle seconds, ended by motion, started again
idle_monitor ResetIdletime
start_watcher gnome --idle 2
saver=$(wait_saver_start gnome 1 15) || fail "--idle 2: no saver started"
elapsed_since "$WATCHER_STARTED" at_least 1.9 || fail "--idle 2: the saver started before 2 idle seconds"
grep -q "through GNOME's org.gnome.Mutter.IdleMonitor" "$WORK/gnome.log" || fail "--idle 2: not through the IdleMonitor"
echo "mutter: started after two idle seconds through the IdleMonitor (process $saver)"
press_until gnome "the saver (process $saver) ended" 10 || fail "a key did not end the saver"
again=$(wait_saver_start gnome 2 15) || fail "no second start after the key"
elapsed_since "$PRESSED" at_least 1.9 || fail "the second start came less than 2 s after the key"
echo "mutter: a key ended it; started again two seconds later (process $again)"
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10
[ "$CODE" = 143 ] || fail "SIGTERM: the watcher's exit status is $CODE (expected 143)"

# --- held off while the session manager says idleness is inhibited
touch "$WORK/inhibited"
idle_monitor ResetIdletime
start_watcher held --idle 2
wait_line held "a program inhibits idleness" 15 || fail "the watcher did not see the inhibitor"
sleep 4 # twice the delay past the idleness: a start would have come by now
grep -q "the saver runs" "$WORK/held.log" && fail "the saver started while idleness is inhibited"
rm "$WORK/inhibited"
released=$(date +%s.%N)
saver=$(wait_saver_start held 1 15) || fail "no start after the inhibitor ended"
elapsed_since "$released" at_least 1.9 || fail "the saver started less than 2 s after the inhibitor ended"
echo "mutter: no start while inhibited; started 2 s after the inhibitor ended (process $saver)"
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10

# --- never over the lock screen
touch "$WORK/locked"
idle_monitor ResetIdletime
start_watcher locked --idle 2
wait_line locked "the session is locked" 15 || fail "the watcher did not see the lock screen"
grep -q "the saver runs" "$WORK/locked.log" && fail "the saver started over the lock screen"
echo "mutter: nothing started over the lock screen"
