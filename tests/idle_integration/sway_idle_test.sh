#!/usr/bin/env bash
# vorla --idle on headless sway, which offers org_kde_kwin_idle alone: two idle seconds start -s, a
# key ends it, and two seconds later it starts again; a client holding an idle inhibitor on a visible
# surface keeps it from starting, and two idle seconds after the inhibitor ends it starts; while
# swaylock runs on its display it never starts over it (one on another display holds nothing off),
# and after swaylock and a key it starts two seconds later.
source "$(dirname "$0")/../wayland_integration/wayland_common.sh"
INHIBITOR=$2
require_tools sway swaymsg wtype
[ -x "$INHIBITOR" ] || skip "the idle inhibitor client was not built"
source "$(dirname "$0")/idle_common.sh"
start_sway 1
user_run
RUN_AS=("${USER_RUN[@]}")

# A process of the user's named swaylock stands for the locker. One on another display (another
# session's, as under a second seat or a nested compositor) locks that session, not this one.
cp "$(command -v sleep)" "$WORK/swaylock"
chmod 755 "$WORK/swaylock"
"${USER_RUN[@]}" WAYLAND_DISPLAY=wayland-elsewhere "$WORK/swaylock" 600 &
elsewhere=$!
PIDS+=("$elsewhere")

# --- started after two idle seconds, ended by a key, started again
start_watcher watch --idle 2
expect_first_start watch "the Wayland compositor's org_kde_kwin_idle"
echo "sway: started after two idle seconds through org_kde_kwin_idle (process $SAVER_PID)"
# wtype's virtual keyboard arrives with it: the saver binds it then, and wtype waits before typing.
as_user wtype -s 300 x
expect_restart watch "$(date +%s.%N)" "exit 0"
echo "sway: a key ended it; started again two seconds later (process $SAVER_PID)"
end_watcher
kill "$elsewhere"
echo "sway: another display's swaylock held nothing off"

# --- an idle inhibitor on a visible surface holds it off; its end lets it start two seconds later
"${USER_RUN[@]}" "$INHIBITOR" >"$WORK/inhibitor.log" 2>&1 &
inhibitor=$!
PIDS+=("$inhibitor")
wait_line inhibitor inhibiting 10 || fail "the inhibitor client did not show its surface"
expect_held_off "starting the saver after 2 s" kill "$inhibitor"
echo "sway: no start for 4 s while a client inhibits idleness; started 2 s after it ended"

# --- never over swaylock on this session's display
"${USER_RUN[@]}" "$WORK/swaylock" 600 &
locker=$!
PIDS+=("$locker")
expect_never_over_lock 'kill "$locker"' 'as_user wtype -s 300 x'
echo "sway: nothing started while swaylock runs; after it and a key, two idle seconds started it"
