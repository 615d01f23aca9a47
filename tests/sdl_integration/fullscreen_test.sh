#!/usr/bin/env bash
# vorla -s fills the screen with a window that names its process, and a key press ends it with exit
# code 0, leaving the screen black.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 640x480x24

for presenter in gl cpu; do
    flags=()
    if [ "$presenter" = cpu ]; then flags=(--no-gl); else flags=(--gl); fi
    xdotool mousemove 320 240
    start_saver_started "s-$presenter" -s --effect smooth "${flags[@]}"
    grep -q "presenter $presenter" "$WORK/s-$presenter.log" || fail "$presenter: not the $presenter presenter"
    # Its window says whose it is: found by the process's id, under the saver's name.
    found=$(xdotool search --all --pid "$SAVER" --name "^Kel Vorla$" 2>/dev/null || true)
    [ -n "$found" ] || fail "$presenter: no window of the name carries the saver's _NET_WM_PID"
    wait_lit root 0.3 || fail "$presenter: only $LIT of the screen is lit"
    echo "$presenter: $LIT of the screen lit"
    xdotool key space
    wait_exit "$SAVER" 20
    [ "$CODE" = 0 ] || fail "$presenter: exit code $CODE after a key press"
    grep -q "closing; teardown ran" "$WORK/s-$presenter.log" || fail "$presenter: the teardown did not run"
    lit=$(nonblack_fraction root)
    at_least 0.01 "$lit" || fail "$presenter: the screen was not left black ($lit lit)"
done
echo PASS
