#!/usr/bin/env bash
# Input vorla cannot use ends it with exit code 2 and a one-line message naming the problem.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 320x240x24

expect_refusal() { # $1: label, $2: text the message must hold, rest: the command
    local label=$1 text=$2
    shift 2
    "$@" >"$WORK/$label.out" 2>"$WORK/$label.log" &
    local pid=$!
    PIDS+=("$pid")
    wait_exit "$pid" 30
    [ "$CODE" = 2 ] || fail "$label: exit code $CODE, expected 2"
    grep -q -- "$text" "$WORK/$label.log" || fail "$label: the message does not say \"$text\""
    [ "$(wc -l <"$WORK/$label.log")" -le 1 ] || fail "$label: more than one line on stderr"
    echo "$label: $(cat "$WORK/$label.log")"
}

expect_refusal missing-window "no X11 window with id 12345" "$VORLA" --window-id 12345
expect_refusal not-a-number "is not a window id" "$VORLA" --window-id banana
expect_refusal bad-density "--density \"x\" is not a number" "$VORLA" --density x
expect_refusal bad-effect "--effect" "$VORLA" -s --effect sparkle
expect_refusal unknown-option "unknown option" "$VORLA" --sparkle
expect_refusal bad-env "XSCREENSAVER_WINDOW" env XSCREENSAVER_WINDOW=nonsense "$VORLA"
expect_refusal no-display "vorla-render" env -u DISPLAY "$VORLA" -s
# A display that does not answer is named, and SDL goes on to no other driver (Wayland's library
# would add a line of its own).
expect_refusal dead-display 'cannot open the X display ":1999"' \
    env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER DISPLAY=:1999 "$VORLA" -w
# A relative settings directory would be another one in every directory the saver starts in.
expect_refusal relative-config-saver "VORLA_CONFIG_DIR must be an absolute path" env VORLA_CONFIG_DIR=cfg "$VORLA" -w
expect_refusal relative-config-dialog "VORLA_CONFIG_DIR must be an absolute path" env VORLA_CONFIG_DIR=./cfg "$VORLA" -c
echo PASS
