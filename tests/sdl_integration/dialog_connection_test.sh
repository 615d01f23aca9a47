#!/usr/bin/env bash
# vorla -c opens one connection to the X server and shows the setup dialog on it: a second opening
# (which this server may refuse, as any server may) would end the process with a message of its own.
# The connections are counted under strace; without it the test is skipped.
source "$(dirname "$0")/xvfb_common.sh"
require_tools strace
strace -f -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
start_xvfb 640x480x24

ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -e trace=connect -o "$WORK/trace" "$VORLA" -c >/dev/null 2>"$WORK/dialog.log" &
tracer=$!
PIDS+=("$tracer")
timeout 20 xdotool search --sync --onlyvisible --name '^Vorla Setup$' >/dev/null ||
    fail "the setup dialog did not appear"
kill "$XVFB" # the dialog's process ends with the server
wait_exit "$tracer" 20
connections=$(grep -c 'X11-unix/X[0-9]*"}, [0-9]*) = 0' "$WORK/trace")
[ "$connections" = 1 ] || { cat "$WORK/trace" >&2; fail "$connections connections to the X server, expected 1"; }
echo "vorla -c: one connection to the X server"
echo PASS
