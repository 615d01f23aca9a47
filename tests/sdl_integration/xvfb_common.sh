# Shared by the SDL saver's end-to-end tests: a private Xvfb on a free display, cleanup of everything
# started (tests/support/harness.sh), and a measure of how much of a screenshot is not black.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"
VORLA=$1
TEST_WINDOW=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
start_harness
require_tools Xvfb xdotool xwd convert

# Xvfb picks a free display number itself and says it once it accepts connections, so tests started
# together can never share one. Sets DISPLAY, and XVFB to the server's process. Arguments after the
# size go to Xvfb as well (more screens, -noreset).
start_xvfb() {
    local size=${1:-640x480x24}
    shift || true
    : >"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "$size" -br -noreset -nolisten tcp +extension GLX "$@" 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    local pid=$!
    for _ in $(seq $((WAIT_DEADLINE * 10))); do
        if [ -s "$WORK/display" ]; then
            PIDS+=("$pid")
            XVFB=$pid
            export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fail "could not start Xvfb"
}

# Prints the id of the saver window of process $1 once it exists (up to WAIT_DEADLINE s); prints
# nothing if it never appears.
saver_window() {
    local window
    for _ in $(seq $((WAIT_DEADLINE * 10))); do
        window=$(xdotool search --pid "$1" --name "^Kel Vorla$" 2>/dev/null | head -1)
        [ -n "$window" ] && { echo "$window"; return 0; }
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
}

# Fraction (0..1) of pixels that are not black in window $1 ("root" for the whole screen).
nonblack_fraction() {
    local shot="$WORK/shot-$RANDOM.xwd"
    if [ "$1" = root ]; then xwd -root -silent >"$shot"; else xwd -id "$1" -silent >"$shot"; fi
    convert "xwd:$shot" -fill white +opaque black -colorspace gray -format "%[fx:mean]" info:
}

# lit_at_least WINDOW FRACTION: whether at least FRACTION of WINDOW ("root": the screen) is lit; sets
# LIT to the fraction.
lit_at_least() {
    LIT=$(nonblack_fraction "$1")
    at_least "$LIT" "$2"
}

# wait_lit WINDOW FRACTION: until at least FRACTION of WINDOW is lit (the saver draws its image row
# by row, at its own pace); false, with LIT the last fraction, after WAIT_DEADLINE s.
wait_lit() {
    wait_until lit_at_least "$1" "$2"
}


at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Starts the saver with VORLA_DEBUG=1, its output in $WORK/$1.log, with the arguments after $1; sets
# SAVER to its process.
start_saver() {
    local log=$1
    shift
    : >"$WORK/$log.log" # now, not when the saver's shell gets to it: a wait must not read an older run's
    VORLA_DEBUG=1 "$VORLA" "$@" >"$WORK/$log.log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
}

# Waits until the saver $SAVER logged to $WORK/$1.log that it started drawing; fails (naming $1) if
# it ended first or never did.
wait_started() {
    wait_for_line "$WORK/$1.log" "started: " "$SAVER" || {
        kill -0 "$SAVER" 2>/dev/null || { wait_exit "$SAVER" 1; fail "$1: ended with $CODE before it started"; }
        fail "$1: did not start within $WAIT_DEADLINE s"
    }
}

# Starts the saver as start_saver does (log $1, the arguments after it) and waits for its start. A
# run whose OpenGL driver answered too late to be trusted (the CPU draws, and --gl says so: a loaded
# machine) is tried again, up to 5 times, so that a test of the OpenGL presenter gets one.
start_saver_started() {
    local label=$1 try
    for try in 1 2 3 4 5; do
        start_saver "$@"
        wait_started "$label"
        grep -q "^vorla: --gl: not using OpenGL: the OpenGL driver took" "$WORK/$label.log" || return 0
        echo "$label, try $try: $(grep "^vorla: --gl" "$WORK/$label.log")"
        kill -TERM "$SAVER"
        wait_exit "$SAVER" 20
    done
}

# The saver ends on SIGTERM as an xscreensaver hack does: by the signal, once its teardown ran.
ENDED_BY_SIGTERM=143

# Ends the saver $SAVER with SIGTERM and fails (naming $1) unless it ends by the signal within 20 s.
end_saver() {
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 20
    [ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "$1: exit code $CODE after SIGTERM"
}

# Opens a test window of $1 x $2 pixels; sets WINDOW (its id) and HELPER (its process).
start_window() {
    local idfile="$WORK/window-$RANDOM.id"
    "$TEST_WINDOW" "$1" "$2" >"$idfile" 2>>"$WORK/window.log" &
    HELPER=$!
    PIDS+=("$HELPER")
    wait_until test -s "$idfile"
    WINDOW=$(cat "$idfile")
    [ -n "$WINDOW" ] || fail "the test window did not appear"
}

# Whether this X server lets a client place the pointer (some builds keep it in the middle).
pointer_moves() {
    xdotool mousemove 7 9
    xdotool getmouselocation | grep -q "x:7 y:9 "
}
