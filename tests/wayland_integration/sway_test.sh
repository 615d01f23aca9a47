#!/usr/bin/env bash
# vorla on headless sway with two outputs (layer shell): -s covers both with one changing picture
# and ends with 0 on a key; --monitor by number and by name lights the second output alone; an
# output added meanwhile restarts the saver over all three; swayidle starts it after two idle
# seconds; --wallpaper keeps animating after a key, presents nothing while a full-screen window
# covers it, and stays one of a kind.
source "$(dirname "$0")/wayland_common.sh"
require_tools sway swaymsg grim wtype swayidle convert compare identify weston-flower
start_sway 2

# The frame count of the saver's stats line in log $1 that a SIGUSR1 asks for now.
stats_frames() {
    local log="$WORK/$1.log" lines
    lines=$(grep -c ", frames [0-9]*" "$log")
    kill -USR1 "$SAVER"
    wait_until eval '[ "$(grep -c ", frames [0-9]*" "$log")" -gt "$lines" ]' || fail "$1: no stats line after SIGUSR1"
    grep -o ", frames [0-9]*" "$log" | tail -1 | tr -dc 0-9
}

# Presents counted by --stats between two SIGUSR1 a second apart.
frames_in_a_second() {
    local before after
    before=$(stats_frames "$1")
    sleep 1
    after=$(stats_frames "$1")
    echo $((after - before))
}

# Pixels of the 480 in column $2 and column $3 of screenshot $1 that differ.
column_difference() { column_step "$1" "$2" "$1" "$3"; }
# Fails unless a screenshot of the whole layout shows one picture across the seam of the outputs:
# the columns on either side of it differ no more than neighbours within one output may, while the
# columns at a quarter and at three quarters differ more. The outputs present at their own frame
# callbacks, so one shot may catch them a palette step apart: up to eight shots are taken.
one_picture() {
    local seam inside
    for _ in $(seq 8); do
        shot "$1" ""
        inside=$(column_difference "$1" 320 960)
        seam=$(column_difference "$1" 639 640)
        if [ "$inside" -gt 96 ] && [ "$seam" -le 96 ]; then
            echo "$2: one picture across the outputs ($seam of 480 differ at the seam, $inside across it)"
            return 0
        fi
        sleep 0.3
    done
    fail "$2: the outputs show no one picture ($seam of 480 differ at the seam, $inside across it)"
}

# --- -s over both outputs, ended by a key
shot black-1 HEADLESS-1
shot black-2 HEADLESS-2
start_saver both -s
grep -q "covering 2 of 2 outputs with 1280x480 at scale 1$" "$WORK/both.log" || fail "-s: not one picture over both"
shot a-1 HEADLESS-1
shot a-2 HEADLESS-2
sleep 0.5
shot b-1 HEADLESS-1
shot b-2 HEADLESS-2
for i in 1 2; do
    at_least "$(changed black-$i a-$i)" 0.5 || fail "-s: HEADLESS-$i is not covered ($(changed black-$i a-$i))"
    at_least "$(changed a-$i b-$i)" 0.05 || fail "-s: HEADLESS-$i did not change ($(changed a-$i b-$i))"
done
one_picture whole "-s"
echo "-s: both outputs covered ($(changed black-1 a-1), $(changed black-2 a-2) of their pixels differ from the" \
    "desktop) and changing ($(changed a-1 b-1), $(changed a-2 b-2))"
# wtype's virtual keyboard arrives with it: the saver binds it then, and wtype waits before typing.
as_user wtype -s 300 x
wait_exit "$SAVER" 5
[ "$CODE" = 0 ] || fail "-s: exit code $CODE after a key (expected 0)"
grep -q "the seat has a keyboard" "$WORK/both.log" || fail "-s: the late keyboard was not bound"
echo "-s: a key ended it with exit 0"

# --- the GPU lookup (OpenGL ES; here Mesa's software renderer, which --gl allows)
if MAY_FAIL=1 start_saver gles -s --gl; then
    grep -q "presenter wayland-gles" "$WORK/gles.log" || fail "-s --gl: not the OpenGL ES presenter"
    one_picture gles-whole "-s --gl"
    shot gles-a-2 HEADLESS-2
    sleep 0.5
    shot gles-b-2 HEADLESS-2
    at_least "$(changed gles-a-2 gles-b-2)" 0.05 || fail "-s --gl: HEADLESS-2 did not change"
    end_saver "-s --gl"
else
    wait_exit "$SAVER" 5
    [ "$CODE" = 2 ] || fail "-s --gl: exit code $CODE without OpenGL ES (expected 2)"
    echo "SKIP (part): no OpenGL ES here: $(cat "$WORK/gles.log")"
fi

# --- under an address-space limit no OpenGL ES driver is loaded (one may crash where an allocation
# fails): the CPU draws, and --gl says in one line why it cannot be had
for limit in 700000 2000000; do
    user_run
    SAVER_LOG=$WORK/limit-$limit.log
    : >"$SAVER_LOG"
    chmod 666 "$SAVER_LOG"
    (ulimit -v $limit && exec "${USER_RUN[@]}" env VORLA_DEBUG=1 "$VORLA" -s) >"$SAVER_LOG" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_for_line "$SAVER_LOG" "started: " "$SAVER" || fail "ulimit -v $limit: did not start ($(tail -2 "$SAVER_LOG"))"
    grep -q "presenter wayland-shm" "$SAVER_LOG" || fail "ulimit -v $limit: not the CPU lookup"
    end_saver "ulimit -v $limit"
    (ulimit -v $limit && exec "${USER_RUN[@]}" "$VORLA" -s --gl) >"$WORK/limit-gl.log" 2>&1
    code=$?
    [ "$code" = 2 ] || fail "ulimit -v $limit, --gl: exit code $code (expected 2)"
    [ "$(wc -l <"$WORK/limit-gl.log")" = 1 ] &&
        grep -q "^vorla: --gl: an address-space limit is set (ulimit -v $limit)" "$WORK/limit-gl.log" ||
        fail "ulimit -v $limit, --gl: $(cat "$WORK/limit-gl.log")"
    # SDL's Wayland driver (-w, -fps) draws through EGL with every presenter: refused in one line.
    for mode in -w "-s -fps" "-w --no-gl"; do
        # shellcheck disable=SC2086
        (ulimit -v $limit && exec "${USER_RUN[@]}" "$VORLA" $mode) >"$WORK/limit-sdl.log" 2>&1
        code=$?
        [ "$code" = 2 ] && [ "$(wc -l <"$WORK/limit-sdl.log")" = 1 ] &&
            grep -q "^vorla: SDL draws on Wayland only through OpenGL, which an address-space limit (ulimit -v $limit) may crash" \
                "$WORK/limit-sdl.log" || fail "ulimit -v $limit, $mode: exit code $code, $(cat "$WORK/limit-sdl.log")"
    done
done
echo "under ulimit -v: the CPU lookup; --gl: $(cat "$WORK/limit-gl.log"); SDL: $(cat "$WORK/limit-sdl.log")"

# --- one output, by number and by name
for monitor in 1 HEADLESS-2; do
    start_saver "monitor-$monitor" -s --monitor "$monitor"
    shot "m-1" HEADLESS-1
    shot "m-2" HEADLESS-2
    at_most "$(changed black-1 m-1)" 0.001 || fail "--monitor $monitor: HEADLESS-1 is covered ($(changed black-1 m-1))"
    at_least "$(changed black-2 m-2)" 0.5 || fail "--monitor $monitor: HEADLESS-2 is not ($(changed black-2 m-2))"
    end_saver "--monitor $monitor"
    echo "--monitor $monitor: HEADLESS-2 alone covered ($(changed black-1 m-1), $(changed black-2 m-2))"
done
as_user timeout 5 "$VORLA" -s --monitor DP-7 >"$WORK/no-such.log" 2>&1
[ $? = 2 ] || fail "--monitor DP-7: not exit code 2"
grep -q "^vorla: --monitor DP-7: no such output; the compositor has 0 HEADLESS-1, 1 HEADLESS-2$" "$WORK/no-such.log" ||
    fail "--monitor DP-7: not the one line naming the outputs"

# --- swayidle starts it after two idle seconds
: >"$WORK/idle.log"
chmod 666 "$WORK/idle.log"
user_run
"${USER_RUN[@]}" swayidle -w timeout 2 "VORLA_DEBUG=1 $VORLA -s 2>>$WORK/idle.log" >"$WORK/swayidle.log" 2>&1 &
IDLE=$!
PIDS+=("$IDLE")
sleep 1
grep -q "started: " "$WORK/idle.log" && fail "swayidle: the saver started before two idle seconds"
for _ in $(seq 40); do
    grep -q "started: " "$WORK/idle.log" && break
    sleep 0.1
done
grep -q "started: " "$WORK/idle.log" || fail "swayidle: the saver did not start"
shot idle-2 HEADLESS-2
at_least "$(changed black-2 idle-2)" 0.5 || fail "swayidle: HEADLESS-2 is not covered"
as_user wtype -s 300 x
for _ in $(seq 30); do
    grep -q "closing; teardown ran" "$WORK/idle.log" && break
    sleep 0.1
done
grep -q "closing; teardown ran" "$WORK/idle.log" || fail "swayidle: the saver did not end on a key"
kill "$IDLE"
echo "swayidle: started the saver after two idle seconds; a key ended it"

# --- --wallpaper: behind the windows, not ended by input, idle under a full-screen window
start_saver wallpaper --wallpaper --stats
grep -q "in the background layer" "$WORK/wallpaper.log" || fail "--wallpaper: not in the background layer"
as_user wtype -s 300 x
sleep 0.3
kill -0 "$SAVER" 2>/dev/null || fail "--wallpaper: a key ended it"
shot w-1 HEADLESS-1
sleep 0.5
shot w2-1 HEADLESS-1
at_least "$(changed w-1 w2-1)" 0.05 || fail "--wallpaper: not animating after a key"
as_user timeout 5 "$VORLA" --wallpaper >"$WORK/second.log" 2>&1
[ $? = 2 ] || fail "--wallpaper: a second one did not exit 2"
grep -q "^vorla: a wallpaper already runs in this session (process $SAVER)" "$WORK/second.log" ||
    fail "--wallpaper: the second one did not say why"
# The same compositor named by its socket's full path is the same session.
as_user env WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" timeout 5 "$VORLA" --wallpaper >"$WORK/second-path.log" 2>&1
[ $? = 2 ] || fail "--wallpaper: a second one, WAYLAND_DISPLAY as a full path, did not exit 2"
grep -q "^vorla: a wallpaper already runs in this session (process $SAVER)" "$WORK/second-path.log" ||
    fail "--wallpaper: the second one, WAYLAND_DISPLAY as a full path, did not say why"
as_user env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR/" WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" \
    timeout 5 "$VORLA" --wallpaper >"$WORK/second-slash.log" 2>&1
[ $? = 2 ] || fail "--wallpaper: a second one, XDG_RUNTIME_DIR ending in /, did not exit 2"
# Every other spelling of the socket is the same compositor.
for same in "./$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR//$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR/./$WAYLAND_DISPLAY" \
    "../$(basename "$XDG_RUNTIME_DIR")/$WAYLAND_DISPLAY"; do
    as_user env WAYLAND_DISPLAY="$same" timeout 5 "$VORLA" --wallpaper >"$WORK/second-same.log" 2>&1
    [ $? = 2 ] || fail "--wallpaper: a second one, WAYLAND_DISPLAY=$same, did not exit 2"
    grep -q "^vorla: a wallpaper already runs in this session (process $SAVER)" "$WORK/second-same.log" ||
        fail "--wallpaper: the second one, WAYLAND_DISPLAY=$same, did not say why"
done
shown=$(frames_in_a_second wallpaper)
[ "$shown" -gt 10 ] || fail "--wallpaper: only $shown frames in a second while seen"
# A picture re-coloured over both outputs counts once, as the frames it is one of do (the CPU
# re-colours; OpenGL ES, on a machine with a GPU, none).
stats=$(grep "vorla stats" "$WORK/wallpaper.log" | tail -1)
read -r frames recoloured <<<"$(sed -E 's/.* frames ([0-9]+),.* recoloured frames ([0-9]+),.*/\1 \2/' <<<"$stats")"
least=1
[[ "$stats" == *"presenter wayland-shm"* ]] || least=0
[ "$recoloured" -ge "$least" ] && [ "$recoloured" -le "$frames" ] ||
    fail "--wallpaper: $recoloured re-coloured frames of $frames frames over two outputs"
echo "--wallpaper: $recoloured of its $frames pictures re-coloured, each counted once over both outputs"
user_run
"${USER_RUN[@]}" weston-flower >"$WORK/flower.log" 2>&1 &
COVER=$!
PIDS+=("$COVER")
for _ in $(seq 50); do
    as_user swaymsg -t get_tree | grep -q weston.flower && break
    sleep 0.1
done
as_user swaymsg '[app_id="org.freedesktop.weston.flower"] fullscreen enable global' >/dev/null ||
    fail "the covering window did not go full screen"
sleep 0.5
covered=$(frames_in_a_second wallpaper)
[ "$covered" = 0 ] || fail "--wallpaper: $covered frames in a second under a full-screen window"
kill "$COVER"
sleep 0.5
again=$(frames_in_a_second wallpaper)
[ "$again" -gt 10 ] || fail "--wallpaper: only $again frames in a second once uncovered"
end_saver "--wallpaper"
echo "--wallpaper: kept animating after a key; frames in a second: $shown seen, $covered covered, $again uncovered"

# --- an output added while it runs: a restart over all three
start_saver grow -s
as_user swaymsg create_output >/dev/null || fail "swaymsg create_output failed"
for _ in $(seq 50); do
    grep -q "covering 3 of 3 outputs with 1920x480" "$WORK/grow.log" && break
    sleep 0.1
done
grep -q "outputs changed: starting afresh" "$WORK/grow.log" || fail "create_output: no restart"
grep -q "covering 3 of 3 outputs with 1920x480" "$WORK/grow.log" || fail "create_output: not over all three"
sleep 0.5
shot g-3 HEADLESS-3
at_least "$(changed black-1 g-3)" 0.5 || fail "create_output: the new output is not covered"
end_saver "create_output"
echo "create_output: restarted over three outputs, the new one covered ($(changed black-1 g-3))"

# --- an output's scale changed while it runs: the picture at the largest scale, a viewport for the
# outputs of a smaller one
start_saver scaled -s --monitor HEADLESS-1 --stats
as_user swaymsg output HEADLESS-1 scale 2 >/dev/null || fail "swaymsg could not scale HEADLESS-1"
for _ in $(seq 50); do
    grep -q "covering 1 of 3 outputs with 640x480 at scale 2" "$WORK/scaled.log" && break
    sleep 0.1
done
grep -q "covering 1 of 3 outputs with 640x480 at scale 2" "$WORK/scaled.log" || fail "scale 2: no restart at scale 2"
end_saver "scale 2"
# HEADLESS-1 is 320 x 240 logical now, and the others keep their places: the union is 1920 x 480
# logical, 3840 x 960 at scale 2.
start_saver scales -s
grep -q "covering 3 of 3 outputs with 3840x960 at scale 2" "$WORK/scales.log" ||
    fail "scales 2 and 1: not one picture at scale 2 ($(grep covering "$WORK/scales.log"))"
sleep 0.5
shot s-1 HEADLESS-1
shot s-2 HEADLESS-2
at_least "$(changed black-1 s-1)" 0.5 || fail "scales 2 and 1: HEADLESS-1 (scale 2) is not covered"
at_least "$(changed black-2 s-2)" 0.5 || fail "scales 2 and 1: HEADLESS-2 (scale 1, a viewport) is not covered"
end_saver "scales 2 and 1"
echo "scales: restarted at scale 2; 3840x960 over a scale-2 output (320x240 logical) and two of scale 1, covered"

# --- larger than the display may be: one line, and the outputs that fit from the first
as_user swaymsg output HEADLESS-1 scale 1 resolution 9000x200 position 0 0 >/dev/null &&
    as_user swaymsg output HEADLESS-2 resolution 9000x200 position 9000 0 >/dev/null ||
    fail "swaymsg could not make the outputs 9000 pixels wide"
# 18000 pixels side by side; HEADLESS-3 (640 x 480 at 1280, 0) lies within the first: 9000 x 480.
start_saver huge -s
grep -q "^vorla: the outputs together would make a picture larger than 16384 pixels a side; leaving out HEADLESS-2 " \
    "$WORK/huge.log" || fail "over 16384: not the one line leaving out HEADLESS-2"
grep -q "covering 2 of 3 outputs with 9000x480 at scale 1" "$WORK/huge.log" ||
    fail "over 16384: not HEADLESS-1 and HEADLESS-3 ($(grep covering "$WORK/huge.log"))"
end_saver "over 16384"
echo "over 16384: $(grep "larger than" "$WORK/huge.log" | cut -c8-)"

# --- no output fits at all (HEADLESS-1 at scale 0.03 is 21333 x 16000 logical, on its own): the
# saver says so and ends, rather than covering nothing for ever.
as_user swaymsg output HEADLESS-1 resolution 640x480 scale 0.03 >/dev/null || fail "swaymsg could not scale HEADLESS-1"
user_run
"${USER_RUN[@]}" timeout 10 "$VORLA" -s --monitor HEADLESS-1 >"$WORK/none.log" 2>&1
status=$?
[ "$status" = 2 ] || fail "no output fits: exit $status, not 2"
grep -q "^vorla: every output is larger than the 16384 pixels a side the saver can show" "$WORK/none.log" ||
    fail "no output fits: not said ($(cat "$WORK/none.log"))"
echo "no output fits: exit 2, $(tail -1 "$WORK/none.log" | cut -c8-)"

# --- the largest output the saver shows, 16384 x 16384: its two buffers (2^30 bytes each) pass a
# pool's 32-bit size together, so each has its own. About 3 GB for sway and the saver together.
available=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
if [ "$available" -lt 6 ]; then
    echo "16384 x 16384: not tried, only $available GB of memory available (6 needed)"
else
    as_user swaymsg output HEADLESS-1 scale 1 resolution 16384x16384 >/dev/null ||
        fail "swaymsg could not make HEADLESS-1 16384 x 16384"
    start_saver largest -s --monitor HEADLESS-1 --no-gl
    grep -q "covering 1 of 3 outputs with 16384x16384 at scale 1" "$WORK/largest.log" ||
        fail "16384 x 16384: not covered ($(grep covering "$WORK/largest.log"))"
    sleep 1
    kill -0 "$SAVER" 2>/dev/null || fail "16384 x 16384: the saver ended ($(tail -2 "$WORK/largest.log"))"
    end_saver "16384 x 16384"
    echo "16384 x 16384: covered and running"
fi

# --- a compositor that does not answer (here stopped): SIGTERM still ends the saver, by the signal
kill -STOP "$SWAY"
user_run
"${USER_RUN[@]}" "$VORLA" -s >"$WORK/frozen.log" 2>&1 &
frozen=$!
PIDS+=("$frozen")
sleep 0.5
kill -TERM "$frozen"
wait_exit "$frozen" 5
kill -CONT "$SWAY"
[ "$CODE" = 143 ] || fail "a compositor that does not answer: status $CODE after SIGTERM (expected 143)"
echo "a compositor that does not answer: SIGTERM ends the saver (143)"
echo PASS
