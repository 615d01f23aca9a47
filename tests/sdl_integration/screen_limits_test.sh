#!/usr/bin/env bash
# The saver's limits say themselves in one line with exit code 2: a screen wider than the 16384
# pixels a side the saver draws (--root and -s), and too few file descriptors for the X connections
# the saver opens (the reason named, never empty). A preview window smaller than
# the hot corner, or one started with the pointer in the screen's corner, waits and draws when it
# grows: the hot corner refuses the full-screen start alone.
source "$(dirname "$0")/xvfb_common.sh"

# $1: label; the rest: the command. It must end with 2 and one line naming the limit ($PATTERN).
expect_refusal() {
    local label=$1
    shift
    "$@" >"$WORK/$label.log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_exit "$SAVER" 20
    [ "$CODE" = 2 ] || fail "$label: exit code $CODE"
    [ "$(wc -l <"$WORK/$label.log")" = 1 ] || fail "$label: not one line"
    grep -Eq "$PATTERN" "$WORK/$label.log" || fail "$label: $(cat "$WORK/$label.log")"
    echo "$label: $(cat "$WORK/$label.log")"
}

start_xvfb 16400x64x24
PATTERN="16400x64 pixels, beyond the saver's limit of 16384 pixels a side"
expect_refusal wide-root "$VORLA" --root
expect_refusal wide-s "$VORLA" -s
kill "$XVFB"
wait "$XVFB" 2>/dev/null

start_xvfb 640x480x24
# How many descriptors the saver inherits depends on who started the test: the limit that lets one
# connection open but not the next is found by trying a few. (A sanitizer's checks need
# descriptors of their own, and fail falsely without them.)
if command -v prlimit >/dev/null && ! ldd "$VORLA" | grep -q libasan; then
    PATTERN="cannot (read the monitors|open the X display).*Too many open files"
    seen=""
    for n in 4 5 6 7 8 9 10 11 12; do
        prlimit --nofile=$n "$VORLA" -s >"$WORK/nofile.log" 2>&1 &
        SAVER=$!
        PIDS+=("$SAVER")
        wait_exit "$SAVER" 5
        [ "$CODE" = running ] && { kill "$SAVER"; wait_exit "$SAVER" 10; break; }
        ! grep -q ": ;" "$WORK/nofile.log" || fail "nofile=$n: an empty reason: $(cat "$WORK/nofile.log")"
        if grep -Eq "$PATTERN" "$WORK/nofile.log"; then
            expect_refusal "nofile-$n" prlimit --nofile=$n "$VORLA" -s
            seen=$n
            break
        fi
    done
    [ -n "$seen" ] || fail "nofile: no limit made a connection fail for want of descriptors"
fi

# A preview of 20 x 20 is inside the 31-pixel corner: it waits, and draws once it grows.
start_window 20 20
start_saver small -p "$WINDOW"
wait_for_line "$WORK/small.log" "too small to start in" "$SAVER" ||
    fail "small: the saver did not wait in a window smaller than the hot corner"
xdotool windowsize "$WINDOW" 200 150
wait_for_line "$WORK/small.log" "started: 200x150" "$SAVER" || fail "small: no start once the window grew"
wait_lit "$WINDOW" 0.3 || fail "small: only $LIT of the grown window is lit"
end_saver small
echo "small preview: waited, then drew $LIT of 200x150"

# The pointer in the screen's bottom-right corner keeps -s from starting, not a preview.
if pointer_moves; then
    xdotool mousemove 639 479
    start_window 200 150
    start_saver corner -p "$WINDOW"
    wait_for_line "$WORK/corner.log" "started: 200x150" "$SAVER" || fail "corner: the preview did not start"
    end_saver corner
    echo "preview with the pointer in the corner: started"
fi
echo PASS
