#!/usr/bin/env bash
# Every mode of the saver ends on SIGTERM as an xscreensaver hack does: the teardown runs, then the
# process ends by the signal (143 in a shell), never with exit 0; SIGINT (130) and SIGHUP (129) alike. With
# xscreensaver's standard options as well.
source "$(dirname "$0")/xvfb_common.sh"
env --default-signal=INT true 2>/dev/null || skip "env cannot reset a signal (coreutils 8.31 and later can)"
start_xvfb 640x480x24
start_window 320 240

check_signal() { # $1: label, $2: signal, $3: the status expected; the saver runs as $SAVER
    local label=$1 signal=$2 expected=$3
    wait_started "$label"
    kill "-$signal" "$SAVER"
    wait_exit "$SAVER" 20
    [ "$CODE" = "$expected" ] || fail "$label: exit code $CODE after SIG$signal, not $expected"
    grep -q "teardown ran: 0 device contexts and 0 palettes left" "$WORK/$label.log" ||
        fail "$label: the teardown did not run"
    echo "$label: SIG$signal, teardown ran, status $CODE"
}

start_saver s -s --no-gl
check_signal s TERM "$ENDED_BY_SIGTERM"
start_saver s-gl -s --gl
check_signal s-gl TERM "$ENDED_BY_SIGTERM"
start_saver w -w
check_signal w TERM "$ENDED_BY_SIGTERM"
start_saver p -p "$WINDOW"
check_signal p TERM "$ENDED_BY_SIGTERM"
start_saver root --root
check_signal root TERM "$ENDED_BY_SIGTERM"
XSCREENSAVER_WINDOW=$WINDOW start_saver xscreensaver
check_signal xscreensaver TERM "$ENDED_BY_SIGTERM"
# xscreensaver's standard options, -display naming the display in place of DISPLAY.
VORLA_DEBUG=1 env -u DISPLAY "$VORLA" -display "$DISPLAY" -window -mono -install -visual TrueColor -no-fps \
    >"$WORK/options.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
check_signal options TERM "$ENDED_BY_SIGTERM"

# A shell starts background jobs with SIGINT ignored, and an ignored signal stays ignored; env gives
# the saver SIGINT's default back, as a terminal's foreground job has it.
VORLA_DEBUG=1 env --default-signal=INT "$VORLA" -w >"$WORK/int.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
check_signal int INT 130
start_saver hup -p "$WINDOW"
check_signal hup HUP 129

# The setup dialog has no teardown of the saver's; it too ends by the signal.
"$VORLA" -c >"$WORK/c.log" 2>&1 &
DIALOG=$!
PIDS+=("$DIALOG")
# The dialog's window, or the end of a build without one.
dialog_or_end() { ! kill -0 "$DIALOG" 2>/dev/null || xdotool search --onlyvisible --name '^Vorla Setup$' >/dev/null; }
wait_until dialog_or_end
if ! kill -0 "$DIALOG" 2>/dev/null && grep -q "has no setup dialog" "$WORK/c.log"; then
    echo "-c: this build has no setup dialog"
else
    kill -0 "$DIALOG" 2>/dev/null || fail "-c: the dialog ended early"
    kill -TERM "$DIALOG"
    wait_exit "$DIALOG" 20
    [ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "-c: exit code $CODE after SIGTERM"
    echo "-c: status $CODE"
fi
echo PASS
