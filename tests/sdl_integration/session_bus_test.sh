#!/usr/bin/env bash
# Where no D-Bus session bus is known (DBUS_SESSION_BUS_ADDRESS unset, nothing at
# $XDG_RUNTIME_DIR/bus), vorla -s has none started for it: D-Bus's dbus-launch would leave a window of
# its own on the display (holding _DBUS_SESSION_BUS_PID) and a bus daemon behind.
source "$(dirname "$0")/xvfb_common.sh"
require_tools xwininfo xprop
start_xvfb 320x240x24
mkdir -m 700 "$WORK/runtime"

# Whether any top-level window of the display holds a session bus's process id.
bus_window() {
    local id
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        xprop -id "$id" _DBUS_SESSION_BUS_PID 2>/dev/null | grep -q "= [0-9]" && return 0
    done
    return 1
}

bus_window && fail "a session bus window is there before the saver starts"
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$WORK/runtime" VORLA_DEBUG=1 "$VORLA" -s --no-gl \
    >"$WORK/saver.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
for _ in $(seq 200); do grep -q "first frame presented" "$WORK/saver.log" && break; sleep 0.05; done
grep -q "first frame presented" "$WORK/saver.log" || fail "the saver presented no frame"
bus_window && fail "a session bus was started for the saver"
end_saver "no bus"
echo PASS
