#!/usr/bin/env bash
# vorla --wallpaper on X11: draws into the root window, goes on after a key and a click, is one of
# a kind per display (a second says so and exits 2; a lock that cannot be opened is said so), ends
# with 0 on SIGTERM; where a desktop window
# (_NET_WM_WINDOW_TYPE_DESKTOP) covers the root it says in one line that the desktop draws its own
# background and exits 2.
source "$(dirname "$0")/xvfb_common.sh"
require_tools xprop
start_xvfb 640x480x24
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_saver root --wallpaper --effect smooth
wait_started root
sleep 1 # a second of drawing
lit=$(nonblack_fraction root)
at_least "$lit" 0.3 || fail "--wallpaper: only $lit of the root window is lit"
xdotool key a click 1
sleep 0.5
kill -0 "$SAVER" 2>/dev/null || fail "--wallpaper: input ended it"
timeout 5 "$VORLA" --wallpaper >"$WORK/second.log" 2>&1
[ $? = 2 ] || fail "--wallpaper: a second one did not exit 2"
grep -q "^vorla: a wallpaper already runs in this session (process $SAVER); stop it first" "$WORK/second.log" ||
    fail "--wallpaper: the second one did not say why"
# Every spelling of the display's screen is the same root window.
number=${DISPLAY#*:}
number=${number%.*}
for same in ":$number.0" ":0$number" "unix:$number" "unix:$number.0" "unix/:$number"; do
    DISPLAY=$same timeout 5 "$VORLA" --wallpaper >"$WORK/second-screen.log" 2>&1
    [ $? = 2 ] || fail "--wallpaper: a second one on DISPLAY=$same did not exit 2"
    grep -q "^vorla: a wallpaper already runs in this session (process $SAVER)" "$WORK/second-screen.log" ||
        fail "--wallpaper: the second one on DISPLAY=$same did not say why"
done
end_saver "--wallpaper"
echo "--wallpaper: $lit of the root lit, input ignored, a second one refused"

# Without a runtime directory the lock is the user's cache directory's, made for the user alone; one
# another user could write in is refused in one line.
mkdir -m 700 "$WORK/home"
env -u XDG_RUNTIME_DIR HOME="$WORK/home" VORLA_DEBUG=1 "$VORLA" --wallpaper >"$WORK/cache.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
wait_started cache
[ "$(stat -c %a "$WORK/home/.cache/vorla")" = 700 ] || fail "the cache directory of the lock is not 0700"
env -u XDG_RUNTIME_DIR HOME="$WORK/home" timeout 5 "$VORLA" --wallpaper >"$WORK/cache-second.log" 2>&1
grep -q "^vorla: a wallpaper already runs in this session (process $SAVER)" "$WORK/cache-second.log" ||
    fail "without a runtime directory: a second one was not refused: $(cat "$WORK/cache-second.log")"
end_saver cache
chmod 777 "$WORK/home/.cache/vorla"
env -u XDG_RUNTIME_DIR HOME="$WORK/home" timeout 5 "$VORLA" --wallpaper >"$WORK/cache-open.log" 2>&1
[ $? = 2 ] || fail "a lock directory anyone may write in: not exit code 2"
grep -q "^vorla: --wallpaper cannot take its one-per-session lock: $WORK/home/.cache/vorla may be written by other users (mode 0777)$" "$WORK/cache-open.log" ||
    fail "a lock directory anyone may write in: $(cat "$WORK/cache-open.log")"
echo "without a runtime directory: the lock in ~/.cache/vorla; open to others: $(cat "$WORK/cache-open.log")"

start_window 640 480
xprop -id "$WINDOW" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DESKTOP
timeout 5 "$VORLA" --wallpaper >"$WORK/desktop.log" 2>&1
[ $? = 2 ] || fail "under a desktop window: not exit code 2"
[ "$(wc -l <"$WORK/desktop.log")" = 1 ] || fail "under a desktop window: not one line"
grep -q "^vorla: the desktop draws its own background ($WINDOW covers the root window)" "$WORK/desktop.log" ||
    fail "under a desktop window: the line does not say so"
echo "under a desktop window: $(cat "$WORK/desktop.log")"

# A lock that cannot be taken at all (no runtime directory) is not another wallpaper.
XDG_RUNTIME_DIR="$WORK/missing" timeout 5 "$VORLA" --wallpaper >"$WORK/nolock.log" 2>&1
[ $? = 2 ] || fail "without a runtime directory: not exit code 2"
grep -q "^vorla: --wallpaper cannot take its one-per-session lock: cannot open $WORK/missing/" "$WORK/nolock.log" ||
    fail "without a runtime directory: $(cat "$WORK/nolock.log")"
echo "without a runtime directory: $(cat "$WORK/nolock.log")"
echo PASS
