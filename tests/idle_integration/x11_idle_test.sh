#!/usr/bin/env bash
# vorla --idle on X11 (Xvfb has MIT-SCREEN-SAVER): two idle seconds start -s; pointer motion ends it;
# two idle seconds after the motion start it again; a second watcher in the session is refused; SIGTERM
# ends the watcher and its saver with 143; an X server without the extension, or one that goes away,
# is one line and exit 2.
source "$(dirname "$0")/../sdl_integration/xvfb_common.sh" "$1" none
require_tools Xvfb xdotool
source "$(dirname "$0")/idle_common.sh"
start_xvfb 640x480x24
# The session's lock and bus are the test's own: no desktop of the machine's answers.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

start_watcher x11 --idle 2
expect_first_start x11 "the X server's MIT-SCREEN-SAVER idle time"
[ -n "$(saver_window "$SAVER_PID")" ] || fail "--idle 2: the saver (process $SAVER_PID) shows no window"
echo "started after two idle seconds: process $SAVER_PID"

# A second watcher in the same session is refused.
"$VORLA" --idle 2 >"$WORK/second.log" 2>&1
code=$?
[ "$code" = 2 ] && grep -q "an idle watcher already runs in this session (process $WATCHER)" "$WORK/second.log" ||
    fail "a second watcher: exit $code, $(cat "$WORK/second.log")"

move_until x11 "the saver (process $SAVER_PID) ended" 10 || fail "motion did not end the saver"
expect_restart x11 "$MOVED" "exit 0"
echo "ended by motion, started again 2 s later: process $SAVER_PID"
end_watcher
grep -q "and so does the saver (process $SAVER_PID)" "$WORK/x11.log" || fail "SIGTERM: no word of the saver's end"
echo "SIGTERM ended the watcher (143) and its saver"

# --- an X server without MIT-SCREEN-SAVER: one line, exit 2
start_xvfb 640x480x24 -extension MIT-SCREEN-SAVER
err=$("$VORLA" --idle 2 2>&1 >/dev/null)
code=$?
[ "$code" = 2 ] && [ "$(echo "$err" | wc -l)" = 1 ] && echo "$err" | grep -q "no MIT-SCREEN-SAVER extension" ||
    fail "no MIT-SCREEN-SAVER: exit $code, \"$err\""
echo "no MIT-SCREEN-SAVER: exit 2, \"$err\""

# --- the X server going away ends the watcher: one line, exit 2
start_xvfb 640x480x24
start_watcher lost --idle 60
wait_line lost "starting the saver after 60 s" 10 || fail "lost server: the watcher did not start watching"
kill "$XVFB"
wait_exit "$WATCHER" 10
[ "$CODE" = 2 ] || fail "lost server: the watcher's exit status is $CODE (expected 2)"
[ "$(wc -l <"$WORK/lost.log")" = 2 ] || fail "lost server: not one line: $(cat "$WORK/lost.log")"
echo "lost server: exit 2, \"$(tail -1 "$WORK/lost.log")\""
