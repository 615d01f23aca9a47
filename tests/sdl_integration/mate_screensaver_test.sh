#!/usr/bin/env bash
# Vorla in MATE's screen saver: the entry the package installs (share/applications/screensavers/
# vorla.desktop, made by write_mate_screensaver_entry for /usr/libexec/xscreensaver/vorla) is found
# through mate-screensaver's menu (theme id screensavers-vorla), "mate-screensaver-command
# --activate" runs Vorla full screen, and the preferences, with Kel Vorla chosen, preview it.
# mate-screensaver runs only programs in xscreensaver's hack directories, so the test runs in a
# mount namespace of its own in which a scratch directory holding this build's vorla stands in
# for /usr/libexec/xscreensaver; its settings are a key file of its own (GSETTINGS_BACKEND=keyfile).
#
# Usage: mate_screensaver_test.sh <vorla> <test window> <window colours> <write_mate_screensaver_entry>
source "$(dirname "$0")/xvfb_common.sh"
WRITE_ENTRY=$4
HACK_DIR=/usr/libexec/xscreensaver
require_tools mate-screensaver mate-screensaver-command mate-screensaver-preferences dbus-run-session unshare mount \
    pgrep xwininfo
[ -d "$HACK_DIR" ] || skip "$HACK_DIR does not exist (xscreensaver is not installed)"
unshare_args=(--mount --propagation private)
[ "$(id -u)" = 0 ] || unshare_args+=(--map-root-user)
unshare "${unshare_args[@]}" true 2>/dev/null || skip "no mount namespace can be made here"
start_xvfb 800x600x24

mkdir -p "$WORK/hacks" "$WORK/share/applications/screensavers" "$WORK/home/.config/glib-2.0/settings" "$WORK/config"
cp "$VORLA" "$WORK/hacks/vorla"
"$WRITE_ENTRY" "$WORK/share/applications/screensavers/vorla.desktop" "$HACK_DIR/vorla" || fail "the entry was not made"
grep -qx "Exec=$HACK_DIR/vorla --root" "$WORK/share/applications/screensavers/vorla.desktop" || fail "the entry runs something else"
# What "Kel Vorla" chosen in the preferences sets, with the idle start and the lock off.
cat >"$WORK/home/.config/glib-2.0/settings/keyfile" <<'KEYS'
[org/mate/screensaver]
mode='single'
themes=['screensavers-vorla']
lock-enabled=false
idle-activation-enabled=false
KEYS

cat >"$WORK/inside.sh" <<'INSIDE'
#!/bin/sh
# In the test's own mount namespace: the scratch hacks stand in for xscreensaver's.
mount --bind "$WORK/hacks" "$HACK_DIR" || exit 3
exec dbus-run-session -- "$WORK/session.sh"
INSIDE
cat >"$WORK/session.sh" <<'SESSION'
#!/bin/sh
mate-screensaver --no-daemon --debug >"$WORK/daemon.log" 2>&1 &
for _ in $(seq 100); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1; done
mate-screensaver-command --activate >"$WORK/activate.log" 2>&1
# The test says when to go on: deactivate, then the preferences.
until [ -e "$WORK/go-preferences" ]; do sleep 0.1; done
mate-screensaver-command --deactivate >>"$WORK/activate.log" 2>&1
exec mate-screensaver-preferences >"$WORK/preferences.log" 2>&1
SESSION
chmod a+rx "$WORK/inside.sh" "$WORK/session.sh"
setsid env WORK="$WORK" HACK_DIR="$HACK_DIR" HOME="$WORK/home" DISPLAY="$DISPLAY" \
    XDG_DATA_DIRS="$WORK/share:/usr/share" XDG_CURRENT_DESKTOP=MATE GSETTINGS_BACKEND=keyfile NO_AT_BRIDGE=1 \
    VORLA_DEBUG=1 VORLA_CONFIG_DIR="$WORK/config" ASAN_OPTIONS=detect_leaks=0 \
    unshare "${unshare_args[@]}" "$WORK/inside.sh" >"$WORK/session.log" 2>&1 &
SESSION_PID=$!
PIDS+=("$SESSION_PID")
trap 'kill -TERM -- "-$SESSION_PID" 2>/dev/null; cleanup' EXIT

# The hack's process in the test's session (mate-screensaver sends its output nowhere), once it
# runs, within $1 seconds; prints nothing when it does not.
hack_pid() {
    local pid
    for _ in $(seq $(($1 * 10))); do
        pid=$(pgrep -g "$SESSION_PID" -f "^$HACK_DIR/vorla --root\$" | head -1)
        [ -n "$pid" ] && { echo "$pid"; return 0; }
        sleep 0.1
    done
}
# The window the hack was given ($XSCREENSAVER_WINDOW of process $1).
hack_window() { tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p'; }
# Waits up to 20 s for the picture in window $1 to change and to light $2 of it; sets LIT.
wait_animated() {
    local first changed=""
    first=$(xwd -id "$1" -silent | convert xwd:- rgb:- | md5sum)
    LIT=0
    for _ in $(seq 200); do
        [ -z "$changed" ] && [ "$(xwd -id "$1" -silent | convert xwd:- rgb:- | md5sum)" != "$first" ] && changed=1
        LIT=$(nonblack_fraction "$1")
        [ -n "$changed" ] && at_least "$LIT" "$2" && return 0
        sleep 0.1
    done
    return 1
}

pid=$(hack_pid 30)
[ -n "$pid" ] || fail "mate-screensaver did not run $HACK_DIR/vorla --root: $(grep 'Setting command' "$WORK/daemon.log")"
window=$(hack_window "$pid")
[ -n "$window" ] || fail "vorla got no XSCREENSAVER_WINDOW"
size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = 800x600 ] || fail "vorla's window is $size, not the whole 800x600 screen"
wait_animated "$window" 0.3 || fail "the full-screen picture did not animate (lit: $LIT)"
echo "mate-screensaver-command --activate: Vorla full screen in $window, animating, $LIT of it lit"

touch "$WORK/go-preferences"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "vorla still runs after mate-screensaver was deactivated"
# The preferences preview the chosen theme (Kel Vorla) in their own small window.
preview=$(hack_pid 30)
[ -n "$preview" ] || fail "the preferences did not preview Kel Vorla"
window=$(hack_window "$preview")
size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" != 800x600 ] || fail "the preview ran full screen"
wait_animated "$window" 0.3 || fail "the preview did not animate (lit: $LIT)"
echo "mate-screensaver-preferences previews Kel Vorla at $size, animating"
echo PASS
