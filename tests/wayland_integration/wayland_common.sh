# Shared by the Wayland end-to-end tests: a private headless sway (or weston) started as an
# unprivileged user (sway refuses to run as root), the saver and the tools run as the same user in
# its own XDG_RUNTIME_DIR, screenshots of one output, and cleanup of everything started
# (tests/support/harness.sh).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"
VORLA=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
start_harness
chmod 755 "$WORK"
FAIL_LOG_LINES=40

# Root runs everything as "nobody"; anyone else as themselves.
if [ "$(id -u)" = 0 ]; then
    require_tools setpriv
    AS_USER=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    USER_ID=$(id -u nobody)
else
    AS_USER=()
    USER_ID=$(id -u)
fi
# The build tree may lie where that user cannot reach (a checkout under /root): then a copy serves.
if ! "${AS_USER[@]}" test -x "$VORLA"; then
    cp "$VORLA" "$WORK/vorla"
    chmod 755 "$WORK/vorla"
    VORLA=$WORK/vorla
fi
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -m 755 "$WORK/config"
[ "$(id -u)" = 0 ] && chown nobody "$WORK" "$XDG_RUNTIME_DIR" "$WORK/config"
export VORLA_CONFIG_DIR="$WORK/config"
export HOME="$WORK"

# Sets USER_RUN to the command prefix that runs a program as the unprivileged user with the
# session's environment (the program's process is the one started: its id is $! after "&").
user_run() {
    USER_RUN=("${AS_USER[@]}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" VORLA_CONFIG_DIR="$VORLA_CONFIG_DIR"
              HOME="$HOME")
    [ -n "${WAYLAND_DISPLAY:-}" ] && USER_RUN+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
    [ -n "${SWAYSOCK:-}" ] && USER_RUN+=(SWAYSOCK="$SWAYSOCK")
    [ -n "${DISPLAY:-}" ] && USER_RUN+=(DISPLAY="$DISPLAY")
    return 0
}
# as_user COMMAND...: runs it so in the foreground.
as_user() {
    user_run
    "${USER_RUN[@]}" "$@"
}

# Starts headless sway with $1 outputs of 640x480 side by side (and one more of them to the right
# once swaymsg create_output makes it); sets WAYLAND_DISPLAY, SWAYSOCK and SWAY (its process).
start_sway() {
    local count=$1 i
    : >"$WORK/sway.config"
    for i in $(seq $((count + 1))); do
        echo "output HEADLESS-$i resolution 640x480 position $(((i - 1) * 640)) 0" >>"$WORK/sway.config"
    done
    printf 'default_border none\nxwayland disable\n' >>"$WORK/sway.config"
    chmod 644 "$WORK/sway.config"
    user_run
    "${USER_RUN[@]}" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS="$count" WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman sway -c "$WORK/sway.config" >"$WORK/sway.log" 2>&1 &
    SWAY=$!
    PIDS+=("$SWAY")
    for _ in $(seq 100); do
        local socket
        socket=$(ls "$XDG_RUNTIME_DIR"/wayland-* 2>/dev/null | grep -v lock | head -1)
        SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1)
        if [ -n "$socket" ] && [ -n "$SWAYSOCK" ]; then
            export WAYLAND_DISPLAY=${socket##*/} SWAYSOCK
            as_user swaymsg -t get_outputs >/dev/null 2>&1 && return 0
        fi
        kill -0 "$SWAY" 2>/dev/null || break
        sleep 0.1
    done
    fail "sway did not start"
}

# shot NAME OUTPUT: a screenshot of one output into $WORK/NAME.png ("": of all outputs in one).
shot() {
    if [ -n "$2" ]; then
        as_user grim -o "$2" "$WORK/$1.png" || fail "grim could not take $2"
    else
        as_user grim "$WORK/$1.png" || fail "grim could not take the outputs"
    fi
}
# Fraction of the pixels that differ between screenshots $1 and $2.
changed() {
    compare -metric AE -fuzz 2% "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 |
        awk -v n="$(identify -format '%[fx:w*h]' "$WORK/$1.png")" '{ print $1 / n }'
}
# Pixels that differ (by more than 10%) between column $2 of screenshot $1 and column $4 of
# screenshot $3, of the same height: neighbouring columns of one picture differ in a few, columns of
# different places in most.
column_step() {
    local height
    height=$(identify -format '%h' "$WORK/$1.png")
    convert "$WORK/$1.png" -crop "1x$height+$2+0" +repage "$WORK/column-a.png"
    convert "$WORK/$3.png" -crop "1x$height+$4+0" +repage "$WORK/column-b.png"
    compare -metric AE -fuzz 10% "$WORK/column-a.png" "$WORK/column-b.png" null: 2>&1
}
# Starts an Xvfb of one screen of $1 (WxH) for a compositor's X11 backend and sets DISPLAY; the
# unprivileged user may draw on it.
start_xvfb() {
    : >"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    PIDS+=("$!")
    for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
    [ "$(id -u)" = 0 ] && xhost +si:localuser:nobody >/dev/null 2>&1
    return 0
}

# One shot of the screen (an Xvfb's) as two outputs' pictures $1-0 and $1-1, each of size $2 (WxH),
# the first at the top left and the second at x = $3.
shoot_two() {
    xwd -root -silent | convert xwd:- "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "$2+0+0" +repage "$WORK/$1-0.png"
    convert "$WORK/screen.png" -crop "$2+$3+0" +repage "$WORK/$1-1.png"
}

# Fails unless two outputs, shot as NAME-0 and NAME-1 by the caller's "shoot NAME" (one shot of the
# screen: shots apart may catch them a palette step apart), are covered (differ from "before" in 90%
# of their pixels; the picture is drawn row by row from black) and show one picture: the step
# between column $1 of the first (its last) and the second's first no larger than between
# neighbours at columns $2... inside them. Shots until both hold, up to 50; then a later shot must
# differ (the picture changes). Sets SEAM and INSIDE.
two_outputs_one_picture() {
    local last=$1 x i step
    shift
    for _ in $(seq 50); do
        shoot a
        SEAM=$(column_step a-0 "$last" a-1 0)
        INSIDE=0
        for x in "$@"; do
            for i in 0 1; do
                step=$(column_step "a-$i" "$x" "a-$i" $((x + 1)))
                [ "$step" -gt "$INSIDE" ] && INSIDE=$step
            done
        done
        at_least "$(changed before-0 a-0)" 0.9 && at_least "$(changed before-1 a-1)" 0.9 &&
            [ "$SEAM" -le "$INSIDE" ] && break
        sleep 0.3
    done
    for i in 0 1; do
        at_least "$(changed before-$i a-$i)" 0.9 || fail "output $i is not covered ($(changed before-$i a-$i))"
    done
    [ "$SEAM" -le "$INSIDE" ] || fail "no one picture: $SEAM pixels step at the seam, at most $INSIDE inside the outputs"
    sleep 0.5
    shoot b
    for i in 0 1; do
        at_least "$(changed a-$i b-$i)" 0.05 || fail "output $i did not change ($(changed a-$i b-$i))"
    done
}

at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

# Starts the saver as the user with VORLA_DEBUG=1, its output in $WORK/$1.log, with the arguments
# after $1; sets SAVER (and SAVER_LOG). Waits (up to WAIT_DEADLINE s) until it says it started; fails
# when it does not, or with MAY_FAIL=1 returns 1.
start_saver() {
    local log=$1
    shift
    SAVER_LOG=$WORK/$log.log
    : >"$SAVER_LOG"
    chmod 666 "$SAVER_LOG"
    user_run
    "${USER_RUN[@]}" VORLA_DEBUG=1 "$VORLA" "$@" >"$WORK/$log.log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    # A moment more after the start line for the first frames to reach the outputs.
    wait_for_line "$WORK/$log.log" "started: " "$SAVER" && { sleep 0.3; return 0; }
    [ "${MAY_FAIL:-0}" = 1 ] && return 1
    fail "$log: the saver did not start"
}

# Ends $SAVER with SIGTERM and fails (naming $1) unless it tears down and then ends by the signal
# (status 143).
end_saver() {
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 10
    [ "$CODE" = 143 ] || fail "$1: exit status $CODE after SIGTERM (expected 143: ended by the signal)"
    grep -q "closing; teardown ran" "$SAVER_LOG" || fail "$1: the teardown did not run before the end"
}
