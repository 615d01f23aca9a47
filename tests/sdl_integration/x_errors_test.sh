#!/usr/bin/env bash
# No X error reaches Xlib's default handler (which prints "X Error of failed request" and exits 1):
# the saver's own window destroyed by another client ends -w and -s with 0, quietly; a preview
# window resized and destroyed by its owner at once ends the saver with 0 quietly, with either
# presenter, over several runs.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 640x480x24

# $1: label, $2: log; the saver must end by itself within 10 s, with 0 and no X error printed.
expect_quiet_end() {
    wait_exit "$SAVER" 10
    [ "$CODE" = 0 ] || fail "$1: exit code $CODE"
    ! grep -q "X Error\|refused a request" "$2" || fail "$1: an X error was said"
}

for gl in --no-gl --gl; do
    for mode in -w -s; do
        label="close$mode$gl"
        start_saver "$label" $mode $gl
        window=$(saver_window "$SAVER")
        [ -n "$window" ] || fail "$label: no saver window"
        wait_started "$label"
        xdotool windowclose "$window"
        expect_quiet_end "$label" "$WORK/$label.log"
        echo "$label: ended with 0"
    done
done

# The owner resizes its preview window and destroys it straight after (xscreensaver's settings
# dialog closing while it relayouts), while the saver makes its presenter for the new size.
runs=${X_ERRORS_RUNS:-8}
for gl in --no-gl --gl; do
    for run in $(seq "$runs"); do
        label="preview$gl-$run"
        start_window 320 240
        start_saver "$label" -p "$WINDOW" $gl
        wait_started "$label"
        xdotool windowsize "$WINDOW" $((400 + run * 10)) $((300 + run * 10))
        # Destroyed while the saver starts afresh at the new size, at a few moments of it.
        wait_for_line "$WORK/$label.log" "resized to" "$SAVER"
        delays=(0 0.005 0.01 0.02 0.05)
        sleep "${delays[run % 5]}"
        if [ $((run % 2)) = 0 ]; then xdotool windowclose "$WINDOW"; else kill "$HELPER"; fi
        expect_quiet_end "$label" "$WORK/$label.log"
    done
    echo "preview$gl: $runs resize-and-destroy runs ended with 0"
done
echo PASS
