#!/usr/bin/env bash
# vorla draws into a window it did not create (--window-id, and XSCREENSAVER_WINDOW with no mode, as
# xscreensaver starts its hacks), ends through its teardown on SIGTERM, and ends quietly when the
# window goes away.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 640x480x24

check_run() { # $1: label; the saver runs as $SAVER with its log in $WORK/$1.log
    local label=$1
    wait_started "$label"
    wait_lit "$WINDOW" 0.3 || fail "$label: only $LIT of the window is lit"
    echo "$label: $LIT of the window lit"
    local lit
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 20
    [ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "$label: exit code $CODE after SIGTERM"
    grep -q "teardown ran: 0 device contexts and 0 palettes left" "$WORK/$label.log" ||
        fail "$label: the teardown did not run"
    lit=$(nonblack_fraction "$WINDOW")
    at_least 0.01 "$lit" || fail "$label: the window was not left black ($lit lit)"
}

for presenter in gl cpu; do
    flags=()
    if [ "$presenter" = cpu ]; then flags=(--no-gl); else flags=(--gl); fi
    start_window 320 240
    start_saver_started "id-$presenter" --window-id "$WINDOW" --effect smooth "${flags[@]}"
    check_run "id-$presenter"
    grep -q "presenter $presenter" "$WORK/id-$presenter.log" || fail "id-$presenter: not the $presenter presenter"
done

# xscreensaver's way: no mode, the window in the environment, the settings as flags.
start_window 320 240
XSCREENSAVER_WINDOW=$WINDOW VORLA_DEBUG=1 "$VORLA" --type 2 --effect fade --num-pts 3 >"$WORK/env.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
check_run env

# The owner destroys the window: the saver notices and ends by itself.
start_window 200 150
VORLA_DEBUG=1 "$VORLA" -p "$(printf '%d' "$WINDOW")" >"$WORK/gone.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
wait_started gone
kill "$HELPER"
wait_exit "$SAVER" 20
[ "$CODE" = 0 ] || fail "gone: exit code $CODE after the window went away"
grep -q "window gone; teardown ran" "$WORK/gone.log" || fail "gone: the teardown did not run"
echo PASS
