#!/usr/bin/env bash
# vorla --idle on headless sway, which offers org_kde_kwin_idle alone: two idle seconds start -s, a
# key ends it, and two seconds later it starts again; a client holding an idle inhibitor on a visible
# surface keeps it from starting, and two idle seconds after the inhibitor ends it starts; while
# swaylock runs it never starts over it.
source "$(dirname "$0")/../wayland_integration/wayland_common.sh"
INHIBITOR=$2
require_tools sway swaymsg wtype
[ -x "$INHIBITOR" ] || skip "the idle inhibitor client was not built"
source "$(dirname "$0")/idle_common.sh"
start_sway 1
user_run
RUN_AS=("${USER_RUN[@]}")

# --- started after two idle seconds, ended by a key, started again
start_watcher sway --idle 2
saver=$(wait_saver_start sway 1 15) || fail "--idle 2: no saver started"
elapsed_since "$WATCHER_STARTED" at_least 1.9 || fail "--idle 2: the saver started before 2 idle seconds"
grep -q "through the Wayland compositor's org_kde_kwin_idle" "$WORK/sway.log" || fail "--idle 2: not through org_kde_kwin_idle"
echo "sway: started after two idle seconds through org_kde_kwin_idle (process $saver)"
# wtype's virtual keyboard arrives with it: the saver binds it then, and wtype waits before typing.
as_user wtype -s 300 x
typed=$(date +%s.%N)
wait_line sway "the saver (process $saver) ended with exit 0" 10 || fail "a key did not end the saver"
again=$(wait_saver_start sway 2 15) || fail "no second start after the key"
elapsed_since "$typed" at_least 1.9 || fail "the second start came less than 2 s after the key"
echo "sway: a key ended it; started again two seconds later (process $again)"
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10
[ "$CODE" = 143 ] || fail "SIGTERM: the watcher's exit status is $CODE (expected 143)"

# --- an idle inhibitor on a visible surface holds it off; its end lets it start two seconds later
"${USER_RUN[@]}" "$INHIBITOR" >"$WORK/inhibitor.log" 2>&1 &
inhibitor=$!
PIDS+=("$inhibitor")
wait_line inhibitor inhibiting 10 || fail "the inhibitor client did not show its surface"
start_watcher held --idle 2
wait_line held "starting the saver after 2 s" 10 || fail "the watcher did not start watching"
sleep 6 # three times the delay: a start would have come by now
grep -q "the saver runs" "$WORK/held.log" && fail "the saver started while a client inhibits idleness"
kill "$inhibitor"
wait "$inhibitor" 2>/dev/null
released=$(date +%s.%N)
saver=$(wait_saver_start held 1 15) || fail "no start after the inhibitor ended"
elapsed_since "$released" at_least 1.9 || fail "the saver started less than 2 s after the inhibitor ended"
echo "sway: no start for 6 s while a client inhibits idleness; started 2 s after it ended"
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10

# --- never over swaylock (a process of the user's so named stands for it)
cp "$(command -v sleep)" "$WORK/swaylock"
chmod 755 "$WORK/swaylock"
"${USER_RUN[@]}" "$WORK/swaylock" 600 &
locker=$!
PIDS+=("$locker")
start_watcher locked --idle 2
wait_line locked "the session is locked" 15 || fail "swaylock: the watcher did not see the lock"
grep -q "the saver runs" "$WORK/locked.log" && fail "swaylock: the saver started over the locker"
echo "sway: nothing started while swaylock runs"
