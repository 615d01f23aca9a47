#!/usr/bin/env bash
# Full screen covers the screen with its own window before SDL's video starts (one monitor or part of
# a screen, another X screen, --colour-map, with a window manager running or none): a probe preloaded
# into the saver looks for the mapped window as SDL_Init is called. With -w SDL makes the window, so
# there is none yet. Every run then starts and draws as before. SDL_Init alone runs with
# an empty Compose file (XCOMPOSEFILE=/dev/null); the user's value, or none, is back right after.
source "$(dirname "$0")/xvfb_common.sh"
require_tools openbox xprop
COVER_PROBE=$5
start_xvfb 640x480x24 -screen 1 800x600x24
base=$DISPLAY

# display, expected probe answer, the user's XCOMPOSEFILE ("-": unset), arguments
cases=(
    "$base.0 mapped - -s"
    "$base.0 mapped /tmp/compose-of-the-user -s --no-gl"
    "$base.0 mapped - -s --monitor 0"
    "$base.0 mapped - -s --colour-map"
    "$base.1 mapped - -s"
    "$base.0 none /tmp/compose-of-the-user -w"
)
for entry in "${cases[@]}"; do
    read -r display expected compose args <<<"$entry"
    label=$(echo "$display $args" | tr -c 'a-z0-9.\n' '_')
    : >"$WORK/$label.log"
    composeEnv=(-u XCOMPOSEFILE)
    [ "$compose" = - ] || composeEnv=("XCOMPOSEFILE=$compose")
    env "${composeEnv[@]}" DISPLAY=$display VORLA_DEBUG=1 LD_PRELOAD="$COVER_PROBE" "$VORLA" $args \
        >"$WORK/$label.log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_started "$label"
    answer=$(sed -n 's/^cover probe: //p' "$WORK/$label.log")
    [ "$answer" = "$expected" ] || fail "$display $args: the probe found '$answer' as SDL started, not '$expected'"
    after=$compose
    [ "$compose" != - ] || after="(unset)"
    grep -qxF "compose file: during /dev/null, after $after" "$WORK/$label.log" ||
        fail "$display $args: $(grep "^compose file" "$WORK/$label.log" || echo "no compose file said")"
    wait_for_line "$WORK/$label.log" "first frame presented" "$SAVER" || fail "$display $args: no frame presented"
    end_saver "$display $args"
    echo "$display $args: $answer as SDL started"
done

# Under a window manager (openbox) the cover window serves too, and a key press reaches it and ends
# the saver.
openbox >"$WORK/openbox.log" 2>&1 &
PIDS+=("$!")
wm_ready() { xprop -display "$base.0" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until wm_ready || fail "openbox did not start"
DISPLAY=$base.0 xdotool mousemove 100 100
DISPLAY=$base.0 VORLA_DEBUG=1 LD_PRELOAD="$COVER_PROBE" "$VORLA" -s >"$WORK/managed.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
wait_started managed
[ "$(sed -n 's/^cover probe: //p' "$WORK/managed.log")" = mapped ] ||
    fail "under a window manager: the cover window was not on the screen as SDL started"
wait_for_line "$WORK/managed.log" "first frame presented" "$SAVER" || fail "under a window manager: no frame"
DISPLAY=$base.0 xdotool key space
wait_exit "$SAVER" 20
[ "$CODE" = 0 ] || fail "under a window manager: exit code $CODE after a key press"
echo "under a window manager: mapped as SDL started, ended by a key"
echo PASS
