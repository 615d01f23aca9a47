#!/usr/bin/env bash
# vorla on Wayland, under Weston: on its X11 backend (software rendering) the -w window is drawn with
# every presenter choice; on its headless backend (no seat, where SDL itself would crash) vorla exits
# 2 naming the fault, and takes X11 instead when DISPLAY is set. Skips where Weston is missing.
source "$(dirname "$0")/xvfb_common.sh"
require_tools weston
start_xvfb 1024x768x24
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Starts weston with the arguments given on socket $1; sets WESTON (its process). False when it
# does not come up.
start_weston() {
    local socket=$1
    shift
    weston --socket="$socket" --idle-time=0 "$@" >"$WORK/weston-$socket.log" 2>&1 &
    WESTON=$!
    PIDS+=("$WESTON")
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/$socket" ] && return 0
        kill -0 "$WESTON" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Pixels of X window $1 that differ between two screenshots, as a fraction.
changed_fraction() {
    compare -metric AE -fuzz 2% "xwd:$1" "xwd:$2" null: 2>&1 | awk -v n="$3" '{ print $1 / n }'
}

# Whether at least 0.3 of weston's output window $output differs from $WORK/before.xwd (sets changed).
output_shows_saver() {
    xwd -id "$output" -silent >"$WORK/after.xwd"
    changed=$(changed_fraction "$WORK/before.xwd" "$WORK/after.xwd" $((800 * 600)))
    at_least "$changed" 0.3
}

# --- the headless backend: no seat
if start_weston hl --backend=headless-backend.so; then
    env -u DISPLAY WAYLAND_DISPLAY=hl "$VORLA" -w >"$WORK/hl.log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_exit "$SAVER" 20
    [ "$CODE" = 2 ] || fail "headless: exit code $CODE (expected 2)"
    grep -q "^vorla: the Wayland compositor at WAYLAND_DISPLAY=hl offers no seat" "$WORK/hl.log" ||
        fail "headless: the message does not name the missing seat"
    [ "$(wc -l <"$WORK/hl.log")" = 1 ] || fail "headless: more than one line on stderr"
    echo "headless: $(cat "$WORK/hl.log")"

    # With DISPLAY set, X11 serves even when SDL is told to go to Wayland first.
    SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=hl VORLA_DEBUG=1 "$VORLA" -w >"$WORK/hl-x11.log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_for_line "$WORK/hl-x11.log" "started: " "$SAVER" || fail "headless with DISPLAY: vorla did not start"
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 20
    [ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "headless with DISPLAY: exit code $CODE"
    grep -q "offers no seat.*using X11" "$WORK/hl-x11.log" || fail "headless with DISPLAY: X11 not taken"
    grep -q "started: " "$WORK/hl-x11.log" || fail "headless with DISPLAY: the saver did not start"
    echo "headless with DISPLAY: ran on X11"
    kill "$WESTON"
else
    echo "SKIP (part): weston's headless backend does not start here"
fi

# --- the X11 backend, rendering in software (pixman): the picture must show up in weston's output
if ! start_weston x --backend=x11-backend.so --use-pixman --width=800 --height=600; then
    echo "SKIP: weston's X11 backend does not start here"
    cat "$WORK/weston-x.log"
    exit 77
fi
output=
for _ in $(seq 50); do
    output=$(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')
    [ -n "$output" ] && break
    sleep 0.1
done
[ -n "$output" ] || fail "weston's output window did not appear"
sleep 1
xwd -id "$output" -silent >"$WORK/before.xwd"
for flags in "" "--no-gl" "--gl"; do
    label="x11-backend${flags:+ $flags}"
    log="$WORK/x${flags}.log"
    # shellcheck disable=SC2086
    env -u DISPLAY WAYLAND_DISPLAY=x VORLA_DEBUG=1 "$VORLA" -w --effect smooth $flags >"$log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_for_line "$log" "started: " "$SAVER" || fail "$label: vorla did not start: $(grep -v plugin "$log")"
    # The window covers 2/3 x 2/3 of the output: about 0.44 of it.
    wait_until output_shows_saver || fail "$label: only $changed of weston's output shows the saver"
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 20
    [ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "$label: exit code $CODE after SIGTERM"
    grep -q "closing; teardown ran" "$log" || fail "$label: the teardown did not run"
    echo "$label: $changed of the output drawn, $(grep -o 'presenter [a-z0-9-]*$' "$log")"
    sleep 0.5
done
echo PASS
