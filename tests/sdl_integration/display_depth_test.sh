#!/usr/bin/env bash
# Displays of unusual depth: a 30-bit (10-10-10) true-colour screen is drawn by the CPU lookup, and
# an 8-bit screen (a colour map) is refused the same way by every mode: exit code 2 and one line.
source "$(dirname "$0")/xvfb_common.sh"

start_xvfb 1280x720x30
start_saver s30 -s --no-gl
wait_started s30
grep -q "presenter cpu" "$WORK/s30.log" || fail "30 bits: not drawn by the CPU lookup"
wait_lit root 0.3 || fail "30 bits: only $LIT of the screen is lit"
echo "30 bits: $LIT of the screen lit by the CPU lookup"
end_saver "30 bits"
kill "${PIDS[0]}"

start_xvfb 640x480x8
for mode in -s -w --root; do
    "$VORLA" $mode >"$WORK/out8" 2>"$WORK/err8" &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_exit "$SAVER" 20
    [ "$CODE" = 2 ] || fail "8 bits, $mode: exit code $CODE (2 expected)"
    [ "$(wc -l <"$WORK/err8")" = 1 ] || fail "8 bits, $mode: not one line: $(cat "$WORK/err8")"
    grep -q "^vorla: .*8 bits per pixel, and the saver needs a true-colour display" "$WORK/err8" ||
        fail "8 bits, $mode: $(cat "$WORK/err8")"
    echo "8 bits, $mode: $(cat "$WORK/err8")"
done
echo PASS
