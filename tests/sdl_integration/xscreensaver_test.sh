#!/usr/bin/env bash
# vorla as an xscreensaver hack: vorla --add-to-xscreensaver puts it into ~/.xscreensaver's programs
# (once, however often it runs), the daemon starts it from there with XSCREENSAVER_WINDOW, it draws
# into that window, and the daemon's SIGTERM on deactivation runs its teardown. xscreensaver refuses
# to run hacks as root, so under root the daemon runs as nobody.
source "$(dirname "$0")/xvfb_common.sh"
require_tools xscreensaver xscreensaver-command
as_user=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || skip "running as root without setpriv"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
start_xvfb 640x480x24

HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR/bin" "$HOME_DIR/config"
cp "$VORLA" "$HOME_DIR/bin/vorla"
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
chmod -R a+rwX "$WORK"
run_as() {
    "${as_user[@]}" env HOME="$HOME_DIR" PATH="$HOME_DIR/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" \
        VORLA_DEBUG=1 VORLA_CONFIG_DIR="$HOME_DIR/config" ASAN_OPTIONS=detect_leaks=0 "$@"
}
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
sleep 4
grep -q "vorla: started: 640x480" "$WORK/xscreensaver.log" || fail "xscreensaver did not start vorla in its window"
lit=$(nonblack_fraction root)
at_least "$lit" 0.3 || fail "only $lit of the screen is lit"
echo "xscreensaver: $lit of the screen lit"
run_as xscreensaver-command -deactivate >/dev/null 2>&1
# xscreensaver sends SIGTERM and destroys the window at once: the saver ends on whichever it hears
# first ("closing" or "window gone"), with its teardown either way.
for _ in $(seq 100); do
    grep -q "teardown ran: 0 device contexts and 0 palettes left" "$WORK/xscreensaver.log" && break
    sleep 0.1
done
grep -Eq "(closing|window gone); teardown ran: 0 device contexts and 0 palettes left" "$WORK/xscreensaver.log" ||
    fail "vorla's teardown did not run when xscreensaver stopped it"
run_as xscreensaver-command -exit >/dev/null 2>&1
wait_exit "$DAEMON" 20
echo PASS
