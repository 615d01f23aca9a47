#!/usr/bin/env bash
# When the X server goes away under it, vorla ends with exit status 2 and one line on stderr in every
# mode: the setup dialog (whose OK is exit status 1), a window, full screen, the root window and a
# foreign window.
source "$(dirname "$0")/xvfb_common.sh"

# Waits (at most 20 s) until the saver has drawn in window $1 ("root": the screen), so it is past
# its start-up.
wait_until_drawn() {
    for _ in $(seq 60); do
        at_least "$(nonblack_fraction "$1")" 0.05 && return 0
        sleep 0.2
    done
    return 1
}

for mode in -c -w -s --root --window-id; do
    start_xvfb 640x480x24
    args=("$mode")
    WINDOW=""
    if [ "$mode" = --window-id ]; then
        start_window 320 240
        args+=("$WINDOW")
    fi
    log="$WORK/${mode#--}.log"
    "$VORLA" "${args[@]}" >/dev/null 2>"$log" &
    pid=$!
    PIDS+=("$pid")
    if [ "$mode" = -c ]; then
        timeout 20 xdotool search --sync --onlyvisible --name '^Vorla Setup$' >/dev/null ||
            fail "$mode: the setup dialog did not appear"
    else
        wait_until_drawn "${WINDOW:-root}" || fail "$mode: vorla drew nothing"
    fi
    kill -0 "$pid" 2>/dev/null || fail "$mode: vorla ended before the X server did"
    # A write to the dead connection may come before a read sees it closed: SIGPIPE must not be the
    # end of the process then (its default action is a silent death, status 141). Bit 13 of SigIgn.
    ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$pid/status")
    (((0x$ignored >> 12) & 1)) || fail "$mode: SIGPIPE is not ignored (SigIgn $ignored): a lost server may kill it"
    kill "$XVFB"
    wait "$XVFB" 2>/dev/null
    wait_exit "$pid" 20
    [ "$CODE" = 2 ] || fail "$mode: exit status $CODE when the X server went away, expected 2"
    [ "$(wc -l <"$log")" = 1 ] && grep -q '^vorla: ' "$log" ||
        fail "$mode: want one 'vorla:' line on stderr"
    echo "$mode: $(cat "$log")"
done
echo PASS
