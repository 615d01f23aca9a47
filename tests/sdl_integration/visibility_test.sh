#!/usr/bin/env bash
# No work that nobody sees: while vorla's window is unmapped or fully covered by another window its
# presenter shows no frame (the counters --stats prints on SIGUSR1 stay flat), and once it can be seen
# again it presents again; a stopped and continued saver shows one fresh frame and carries on.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 640x480x24

VORLA_DEBUG=1 "$VORLA" -w --no-gl --stats >"$WORK/vorla.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")

# frames: the presenter's frame count now (asks with SIGUSR1 and waits for the new line).
frames() {
    local before
    before=$(grep -c "vorla stats" "$WORK/vorla.log")
    kill -USR1 "$SAVER" || fail "vorla ended early"
    for _ in $(seq 100); do
        [ "$(grep -c "vorla stats" "$WORK/vorla.log")" -gt "$before" ] && break
        sleep 0.05
    done
    grep "vorla stats" "$WORK/vorla.log" | tail -1 | sed -E 's/.*, frames ([0-9]+),.*/\1/'
}

# Whether more than $1 frames have been presented (sets FRAMES).
frames_beyond() {
    FRAMES=$(frames)
    [ "$FRAMES" -gt "$1" ]
}

# Whether no frame was presented for half a second (sets FRAMES).
frames_settled() {
    local a
    a=$(frames)
    sleep 0.5
    FRAMES=$(frames)
    [ "$FRAMES" = "$a" ]
}

# expect_presenting <what>: frames are shown again.
expect_presenting() {
    local a
    a=$(frames)
    wait_until frames_beyond "$a" || fail "$1: no frame presented in $WAIT_DEADLINE s (still $FRAMES)"
    echo "$1: presenting"
}

# expect_idle <what>: once the saver has taken note (no frame for half a second), no frame is shown
# for two seconds.
expect_idle() {
    local a b
    wait_until frames_settled || fail "$1: frames still presented after $WAIT_DEADLINE s"
    a=$FRAMES
    sleep 2
    b=$(frames)
    [ "$b" = "$a" ] || fail "$1: $((b - a)) frames presented while nobody could see them"
    echo "$1: no frame in two seconds"
}

WINDOW=$(saver_window "$SAVER")
[ -n "$WINDOW" ] || fail "vorla's window did not appear"
expect_presenting "shown"

xdotool windowunmap "$WINDOW"
expect_idle "unmapped"
xdotool windowmap "$WINDOW"
expect_presenting "mapped again"

# A window over all of it (the test window opens at 10,10; vorla's is centred, two thirds the size).
start_window 640 480
expect_idle "fully covered"
kill "$HELPER"
expect_presenting "uncovered"

kill -STOP "$SAVER"
sleep 1
kill -CONT "$SAVER"
expect_presenting "continued"
grep -q "continued: one fresh frame" "$WORK/vorla.log" || fail "the continued saver did not show a fresh frame"
kill -TERM "$SAVER"
wait_exit "$SAVER" 20
[ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "exit code $CODE after SIGTERM"
echo PASS
