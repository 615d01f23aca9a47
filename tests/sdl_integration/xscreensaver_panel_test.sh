#!/usr/bin/env bash
# xscreensaver's settings panel previews Vorla: xscreensaver-settings (GTK, on its own session bus,
# with the daemon running, or its warning covers the pane) runs the command of ~/.xscreensaver
# ("vorla --root") with "--window-id 0x..." appended; the window id wins, and the preview pane
# animates (two screenshots of it differ). Before that, vorla --add-to-xscreensaver then
# --remove-from-xscreensaver leave the panel's own file byte for byte as it was. xscreensaver
# refuses to run as root, so under root the daemon and the panel run as nobody.
source "$(dirname "$0")/xvfb_common.sh"
require_tools xscreensaver xscreensaver-settings xscreensaver-command dbus-run-session setsid cmp
source "$(dirname "$0")/xscreensaver_user.sh"
start_xvfb 1024x768x24

# The file as the settings panel writes it, Vorla not yet in it.
cat >"$HOME_DIR/.xscreensaver" <<'CONF'
# XScreenSaver Preferences File
timeout:	0:10:00
mode:		one
selected:	2
lock:		False
splash:		False
fade:		False
unfade:		False

programs:								      \
				maze --root				    \n\
- GL: 				superquadrics --root			    \n\

pointerHysteresis:	10
CONF
cp "$HOME_DIR/.xscreensaver" "$WORK/before"
give_home
run_as vorla --add-to-xscreensaver >"$WORK/add.log" 2>&1 || fail "--add-to-xscreensaver: $(cat "$WORK/add.log")"
grep -q 'vorla --root' "$HOME_DIR/.xscreensaver" || fail "the add put no vorla line in"
run_as vorla --remove-from-xscreensaver >"$WORK/remove.log" 2>&1 ||
    fail "--remove-from-xscreensaver: $(cat "$WORK/remove.log")"
cmp "$WORK/before" "$HOME_DIR/.xscreensaver" || fail "an add and a remove changed the file"
echo "an add and a remove leave ~/.xscreensaver as it was"
# Vorla selected: the third program of the list.
run_as vorla --add-to-xscreensaver >"$WORK/add.log" 2>&1 || fail "--add-to-xscreensaver: $(cat "$WORK/add.log")"

# The daemon and the panel on a session bus of their own, in a process group of their own, so that
# the cleanup ends every process they started.
cat >"$WORK/session.sh" <<'SESSION'
#!/bin/sh
xscreensaver -no-splash -verbose >"$1/daemon.log" 2>&1 &
for _ in $(seq 100); do xscreensaver-command -version >/dev/null 2>&1 && break; sleep 0.1; done
exec xscreensaver-settings >"$1/panel.log" 2>&1
SESSION
chmod a+rx "$WORK/session.sh"
user_env
setsid "${USER_ENV[@]}" dbus-run-session -- "$WORK/session.sh" "$WORK" &
SESSION_PID=$!
PIDS+=("$SESSION_PID")
end_session() { kill -TERM -- "-$SESSION_PID" 2>/dev/null; }
trap 'end_session; cleanup' EXIT

# The panel starts the preview of the selected program once it is up: under load, seconds.
window=""
for _ in $(seq 300); do
    window=$(ps -o args= -g "$SESSION_PID" 2>/dev/null | grep -o -- 'vorla --root --window-id 0x[0-9a-fA-F]*' |
        head -1 | sed 's/.* //')
    [ -n "$window" ] && grep -q "vorla: started: " "$WORK/panel.log" 2>/dev/null && break
    if grep -q "^vorla: " "$WORK/panel.log" 2>/dev/null && ! grep -q "vorla: started: " "$WORK/panel.log"; then
        grep -q "^vorla: [a-z-]* *more than one mode\|^vorla: .*; choose one of" "$WORK/panel.log" &&
            fail "vorla refused the panel's command: $(grep -m1 '^vorla: ' "$WORK/panel.log")"
    fi
    sleep 0.1
done
[ -n "$window" ] || fail "the panel did not run vorla --root --window-id: $(ps -o args= -g "$SESSION_PID")"
grep -q "vorla: started: " "$WORK/panel.log" || fail "vorla did not start in the preview window $window"
echo "the panel runs: vorla --root --window-id $window; $(grep -m1 'vorla: started: ' "$WORK/panel.log")"

# The pane animates: its pixels change between two screenshots (each palette step is 20-49 ms),
# and the picture, which grows from the top and the bottom edges, comes to fill it.
shot() { xwd -id "$window" -silent | convert xwd:- rgb:- | md5sum; }
first=$(shot)
changed="" lit=0
for _ in $(seq 200); do
    [ -z "$changed" ] && [ "$(shot)" != "$first" ] && changed=1
    lit=$(nonblack_fraction "$window")
    [ -n "$changed" ] && at_least "$lit" 0.3 && break
    sleep 0.1
done
[ -n "$changed" ] || fail "the preview pane did not change"
at_least "$lit" 0.3 || fail "only $lit of the preview pane is lit"
echo "the preview pane animates, $lit of it lit"
run_as xscreensaver-command -exit >/dev/null 2>&1
echo PASS
