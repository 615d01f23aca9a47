#!/usr/bin/env bash
# Which presenter draws is settled without putting the saver at the OpenGL driver's mercy: a server
# that refuses OpenGL contexts (indirect rendering, as ssh -X to a default X server gives) and a
# memory limit under which the software driver crashes leave the saver drawing with the CPU lookup,
# in every mode, --gl included; and with the CPU lookup chosen no OpenGL driver is loaded in the
# saver at all (Xvfb renders OpenGL in software only). The probe's child keeps nothing of the saver's:
# a driver that hangs in it neither delays a SIGTERM nor outlives a killed saver (nor keeps its
# wallpaper lock), and a yes that came late is not trusted.
source "$(dirname "$0")/xvfb_common.sh"
SLOW_GL_DRIVER=$4
start_xvfb 800x600x24

# The OpenGL drivers the saver must not hold while the CPU draws: GLX and its vendor library, the
# DRI drivers and the compiler they bring. (libEGL, libGLESv2 and libGLdispatch are the vendor-neutral
# dispatch libraries the Wayland host links: a few hundred kilobytes, no driver.)
GL_LIBRARIES='libGL\.so|libGLX|_dri\.so|libgallium|libLLVM|libEGL_mesa'

# $1: label; the rest: how to run vorla (an environment assignment or "ulimit" first is allowed).
# The saver must draw with the CPU, say no X error, and end by SIGTERM; with --gl it says in one
# line why OpenGL is not used.
check_runs_on_cpu() {
    local label=$1
    shift
    local log="$WORK/$label.log"
    : >"$log"
    (exec env VORLA_DEBUG=1 "$@") >"$log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    wait_started "$label"
    grep -q "started: .*presenter cpu" "$log" || fail "$label: not drawn by the CPU lookup"
    case "$label" in
    *--gl) [ "$(grep -c "^vorla: --gl: not using OpenGL: " "$log")" = 1 ] ||
        fail "$label: --gl not honoured, and not one line to say why" ;;
    esac
    ! grep -q "X Error" "$log" || fail "$label: Xlib's default error handler spoke"
    if grep -Eq "$GL_LIBRARIES" "/proc/$SAVER/maps"; then
        fail "$label: OpenGL is loaded: $(grep -Eo "[^/]*($GL_LIBRARIES)[^ ]*" "/proc/$SAVER/maps" | sort -u | tr '\n' ' ')"
    fi
    end_saver "$label"
    echo "$label: cpu, no OpenGL loaded"
}

start_window 320 240
for gl in "" --gl; do
    check_runs_on_cpu "indirect-s$gl" LIBGL_ALWAYS_INDIRECT=1 "$VORLA" -s $gl
    check_runs_on_cpu "indirect-w$gl" LIBGL_ALWAYS_INDIRECT=1 "$VORLA" -w $gl
    check_runs_on_cpu "indirect-root$gl" LIBGL_ALWAYS_INDIRECT=1 "$VORLA" --root $gl
    check_runs_on_cpu "indirect-p$gl" LIBGL_ALWAYS_INDIRECT=1 "$VORLA" -p "$WINDOW" $gl
done

# Under a memory limit the software driver crashes while it makes a context: in a child process, not
# in the saver. Under a larger one the child may just make it, and the saver's own load of the
# driver would crash it: a yes under a limit the driver fills more than half of is no (at 700000 KiB
# it takes some 600000 with 2 cores, all of it with 15). (A sanitizer's shadow memory needs far more
# address space than the limits allow.)
if ! ldd "$VORLA" | grep -q libasan; then
    for limit in 400000 700000; do
        for gl in "" --gl; do
            check_runs_on_cpu "ulimit-$limit-s$gl" bash -c 'ulimit -v "$1" && shift && exec "$@"' limit $limit "$VORLA" -s $gl
        done
    done
fi

# A driver that takes more than half of the probe's second to answer yes (the preloaded one waits
# 520 ms) is not trusted to make it again.
check_runs_on_cpu "slow-s--gl" env LD_PRELOAD="$SLOW_GL_DRIVER" SLOW_GL_DRIVER_MS=520 "$VORLA" -s --gl
grep -q "^vorla: --gl: not using OpenGL: the OpenGL driver took [0-9]* ms of the probe's" "$WORK/slow-s--gl.log" ||
    fail "slow-s--gl: the line does not say the driver was slow"

# Sets CHILD to the probe's child of the saver $SAVER once it exists (fails naming $1 if none comes).
probe_child() {
    CHILD=
    wait_until eval 'CHILD=$(pgrep -P "$SAVER" | head -1); [ -n "$CHILD" ]' || fail "$1: no probe started"
}

# A driver that hangs in the probe's child: SIGTERM ends the saver at once, by the signal, and the
# child with it; the saver neither waits for the probe to give up nor goes on to start.
VORLA_DEBUG=1 LD_PRELOAD="$SLOW_GL_DRIVER" "$VORLA" -s --gl >"$WORK/hang-term.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
probe_child hang-term
sent=$(date +%s%N)
kill -TERM "$SAVER"
for _ in $(seq $((WAIT_DEADLINE * 200))); do kill -0 "$SAVER" 2>/dev/null || break; sleep 0.005; done
took=$((($(date +%s%N) - sent) / 1000000))
wait_exit "$SAVER" 1
[ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "hang-term: exit code $CODE after SIGTERM"
! grep -Eq "no answer within|started: " "$WORK/hang-term.log" || fail "hang-term: the saver waited for the probe"
wait_gone "$CHILD" || fail "hang-term: the probe's child outlived the saver"
echo "hang-term: SIGTERM during a hanging probe ended the saver in $took ms"

# A saver killed outright during such a probe takes its child with it, and with it everything the
# child was given: the next wallpaper starts.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
VORLA_DEBUG=1 LD_PRELOAD="$SLOW_GL_DRIVER" "$VORLA" --wallpaper --gl >"$WORK/hang-kill.log" 2>&1 &
SAVER=$!
PIDS+=("$SAVER")
probe_child hang-kill
kill -KILL "$SAVER"
wait_gone "$CHILD" || fail "hang-kill: the probe's child outlived the killed saver"
start_saver after-kill --wallpaper
wait_started after-kill
end_saver after-kill
echo "hang-kill: the probe's child went with the killed saver; the next wallpaper started"

# The default choice on a display whose OpenGL renders in software: the CPU lookup, and nothing of
# OpenGL in the saver; one thread (SDL's X11 video starts none) and a second at most.
check_runs_on_cpu default-s "$VORLA" -s
start_saver threads -s
wait_started threads
sleep 1 # its steady state, a while after the start
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$SAVER/status")
[ "$threads" -le 2 ] || fail "the CPU path runs $threads threads"
end_saver threads
echo "default -s: $threads thread(s)"

# --gl on the same display does use OpenGL (in software): the probe says yes where it works. A
# loaded machine may make the driver too slow to be trusted, and the saver say so: a few tries.
for try in 1 2 3 4 5; do
    start_saver gl -s --gl
    wait_started gl
    end_saver gl
    grep -q "^vorla: --gl: not using OpenGL: the OpenGL driver took" "$WORK/gl.log" || break
    echo "--gl, try $try: $(grep "^vorla: --gl" "$WORK/gl.log")"
done
grep -q "started: .*presenter gl" "$WORK/gl.log" || fail "--gl: OpenGL was not used where it works"
echo "--gl: $(grep -o "OpenGL renders with .*" "$WORK/gl.log")"
echo PASS
