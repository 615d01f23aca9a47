# Shared by the SDL saver's end-to-end tests: a private Xvfb on a free display, cleanup of everything
# started (tests/support/harness.sh), and a measure of how much of a screenshot is not black.
set -u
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
    for _ in $(seq 100); do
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

# Prints the id of the saver window of process $1 once it exists (up to 5 s); prints nothing if
# it never appears.
saver_window() {
    local window
    for _ in $(seq 50); do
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

# Waits up to $2 seconds for process $1 to end; sets CODE to its exit code, or "running".
wait_exit() {
    local pid=$1 limit=$2
    CODE=running
    for _ in $(seq $((limit * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            CODE=$?
            return
        fi
        sleep 0.1
    done
}

at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Starts the saver with VORLA_DEBUG=1, its output in $WORK/$1.log, with the arguments after $1; sets
# SAVER to its process.
start_saver() {
    local log=$1
    shift
    VORLA_DEBUG=1 "$VORLA" "$@" >"$WORK/$log.log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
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
    for _ in $(seq 50); do [ -s "$idfile" ] && break; sleep 0.1; done
    WINDOW=$(cat "$idfile")
    [ -n "$WINDOW" ] || fail "the test window did not appear"
}

# Whether this X server lets a client place the pointer (some builds keep it in the middle).
pointer_moves() {
    xdotool mousemove 7 9
    xdotool getmouselocation | grep -q "x:7 y:9 "
}
