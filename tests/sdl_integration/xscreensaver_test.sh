#!/usr/bin/env bash
# vorla as an xscreensaver hack: vorla --add-to-xscreensaver puts it into ~/.xscreensaver's programs
# (once, however often it runs), the daemon starts it from there with XSCREENSAVER_WINDOW, it draws
# into that window with the panel's settings (not control.ini's), and the daemon's SIGTERM on
# deactivation runs its teardown. Then a file that the daemon reads by its own rules (a textLiteral
# continued onto a "programs:" line, two lists, a last entry continued onto a second line): after
# the add, "selected:" still starts the user's program, and the daemon starts Vorla as the entry
# after it. xscreensaver refuses to run hacks as root, so under root the daemon runs as nobody.
source "$(dirname "$0")/xvfb_common.sh"
require_tools xscreensaver xscreensaver-command
source "$(dirname "$0")/xscreensaver_user.sh"
start_xvfb 640x480x24

# Settings the panel does not show: run by xscreensaver, Vorla must not take them.
printf '[Screen Saver.Vorla]\nDensity=5\nType=1\n' >"$HOME_DIR/config/control.ini"
# A hack that says how it was started.
cat >"$HOME_DIR/bin/marker-hack" <<'HACK'
#!/bin/sh
echo "$*" >>"$HOME/marker"
exec sleep 600
HACK
chmod +x "$HOME_DIR/bin/marker-hack"
cat >"$HOME_DIR/.xscreensaver" <<'CONF'
timeout:	0:10:00
mode:		one
selected:	1
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	\
		no-such-hack --root	\n\

CONF
give_home
cp "$HOME_DIR/.xscreensaver" "$WORK/before"
for run in 1 2; do
    run_as vorla --add-to-xscreensaver >"$WORK/add-$run.log" 2>&1 || fail "--add-to-xscreensaver: $(cat "$WORK/add-$run.log")"
done
grep -q "^vorla: added Kel Vorla (vorla --root) to the programs in $HOME_DIR/.xscreensaver" "$WORK/add-1.log" ||
    fail "first --add-to-xscreensaver: $(cat "$WORK/add-1.log")"
grep -q "already lists vorla; nothing changed" "$WORK/add-2.log" || fail "second run: $(cat "$WORK/add-2.log")"
[ "$(grep -c 'vorla --root' "$HOME_DIR/.xscreensaver")" = 1 ] || fail "not exactly one vorla line"
# Every line but the new one as it was.
[ "$(grep -v 'vorla --root' "$HOME_DIR/.xscreensaver")" = "$(cat "$WORK/before")" ] || fail "other lines changed"
echo "--add-to-xscreensaver: $(grep 'vorla --root' "$HOME_DIR/.xscreensaver")"

run_as xscreensaver -no-splash -verbose >"$WORK/xscreensaver.log" 2>&1 &
DAEMON=$!
PIDS+=("$DAEMON")
for _ in $(seq 50); do run_as xscreensaver-command -version >/dev/null 2>&1 && break; sleep 0.2; done
run_as xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed"
wait_for_line "$WORK/xscreensaver.log" "vorla: started: 640x480" || fail "xscreensaver did not start vorla in its window"
wait_lit root 0.3 || fail "only $LIT of the screen is lit"
echo "xscreensaver: $LIT of the screen lit"
run_as xscreensaver-command -deactivate >/dev/null 2>&1
# xscreensaver sends SIGTERM and destroys the window at once: the saver ends on whichever it hears
# first ("closing" or "window gone"), with its teardown either way.
for _ in $(seq 100); do
    grep -q "teardown ran: 0 device contexts and 0 palettes left" "$WORK/xscreensaver.log" && break
    sleep 0.1
done
grep -Eq "(closing|window gone); teardown ran: 0 device contexts and 0 palettes left" "$WORK/xscreensaver.log" ||
    fail "vorla's teardown did not run when xscreensaver stopped it"
grep -q "settings: NumPts=2 Density=27 Type=4 .*(xscreensaver's panel" "$WORK/xscreensaver.log" ||
    fail "vorla did not run with the panel's defaults: $(grep 'settings:' "$WORK/xscreensaver.log")"
echo "$(grep 'vorla: settings:' "$WORK/xscreensaver.log" | head -1)"
if grep -q "(vorla) exited abnormally" "$WORK/xscreensaver.log"; then fail "xscreensaver: vorla exited abnormally"; fi

# The daemon's own reading of a harder file. Its "selected:" counts from 0, -select from 1.
cat >"$HOME_DIR/.xscreensaver" <<'CONF'
mode:		one
selected:	1
lock:		False
splash:		False
fade:		False
unfade:		False
textLiteral:	say \
programs: marker-hack not-the-list \n
programs:	marker-hack an-earlier-list \n
programs:	\
		marker-hack first	\n\
		marker-hack second	\
		  continued
CONF
[ ${#as_user[@]} = 0 ] || chown nobody:nogroup "$HOME_DIR/.xscreensaver"
for run in 3 4; do
    run_as vorla --add-to-xscreensaver >"$WORK/add-$run.log" 2>&1 || fail "--add-to-xscreensaver: $(cat "$WORK/add-$run.log")"
done
grep -q "already lists vorla" "$WORK/add-4.log" || fail "second run on the harder file: $(cat "$WORK/add-4.log")"
rm -f "$HOME_DIR/marker" # the hack makes it, as the user
run_as xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed"
for _ in $(seq 50); do [ -s "$HOME_DIR/marker" ] && break; sleep 0.1; done
[ "$(cat "$HOME_DIR/marker")" = "second continued" ] ||
    fail "selected: 1 started \"$(cat "$HOME_DIR/marker")\", not the user's \"second continued\""
echo "after the add, selected: 1 still starts: marker-hack $(cat "$HOME_DIR/marker")"
run_as xscreensaver-command -deactivate >/dev/null 2>&1
lines=$(grep -c "teardown ran" "$WORK/xscreensaver.log")
run_as xscreensaver-command -select 3 >/dev/null 2>&1 || fail "xscreensaver-command -select 3 failed"
# The daemon starts the next program once the last one's process has ended: under load, seconds.
for _ in $(seq 200); do [ "$(grep -c "vorla: started: " "$WORK/xscreensaver.log")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c "vorla: started: " "$WORK/xscreensaver.log")" -ge 2 ] || fail "-select 3 did not start vorla"
echo "the third program is Vorla"
run_as xscreensaver-command -deactivate >/dev/null 2>&1
for _ in $(seq 100); do [ "$(grep -c "teardown ran" "$WORK/xscreensaver.log")" -gt "$lines" ] && break; sleep 0.1; done
[ "$(grep -c "teardown ran" "$WORK/xscreensaver.log")" -gt "$lines" ] || fail "the second vorla's teardown did not run"
run_as xscreensaver-command -exit >/dev/null 2>&1
wait_exit "$DAEMON" 20
echo PASS
