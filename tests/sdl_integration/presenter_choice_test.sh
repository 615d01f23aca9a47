#!/usr/bin/env bash
# Which presenter draws is settled without putting the saver at the OpenGL driver's mercy: a server
# that refuses OpenGL contexts (indirect rendering, as ssh -X to a default X server gives) and a
# memory limit under which the software driver crashes leave the saver drawing with the CPU lookup,
# in every mode, --gl included; and with the CPU lookup chosen no OpenGL driver is loaded in the
# saver at all (Xvfb renders OpenGL in software only).
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 800x600x24

# The OpenGL drivers the saver must not hold while the CPU draws: GLX and its vendor library, the
# DRI drivers and the compiler they bring. (libEGL, libGLESv2 and libGLdispatch are the vendor-neutral
# dispatch libraries the Wayland host links: a few hundred kilobytes, no driver.)
GL_LIBRARIES='libGL\.so|libGLX|_dri\.so|libgallium|libLLVM|libEGL_mesa'

# $1: label; the rest: how to run vorla (an environment assignment or "ulimit" first is allowed).
# The saver must draw with the CPU, say no X error, run for 2 s and end with 0 on SIGTERM.
check_runs_on_cpu() {
    local label=$1
    shift
    local log="$WORK/$label.log"
    (exec env VORLA_DEBUG=1 "$@") >"$log" 2>&1 &
    SAVER=$!
    PIDS+=("$SAVER")
    sleep 2.5
    kill -0 "$SAVER" 2>/dev/null || { wait_exit "$SAVER" 1; fail "$label: ended with $CODE at the start"; }
    grep -q "started: .*presenter cpu" "$log" || fail "$label: not drawn by the CPU lookup"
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
# in the saver. (A sanitizer's shadow memory needs far more address space than the limit allows.)
if ! ldd "$VORLA" | grep -q libasan; then
    for gl in "" --gl; do
        check_runs_on_cpu "ulimit-s$gl" bash -c 'ulimit -v 400000 && exec "$@"' limit "$VORLA" -s $gl
    done
fi

# The default choice on a display whose OpenGL renders in software: the CPU lookup, and nothing of
# OpenGL in the saver; one thread (SDL's X11 video starts none) and a second at most.
check_runs_on_cpu default-s "$VORLA" -s
start_saver threads -s
sleep 2
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$SAVER/status")
[ "$threads" -le 2 ] || fail "the CPU path runs $threads threads"
end_saver threads
echo "default -s: $threads thread(s)"

# --gl on the same display does use OpenGL (in software): the probe says yes where it works.
start_saver gl -s --gl
sleep 2.5
grep -q "presenter gl" "$WORK/gl.log" || fail "--gl: OpenGL was not used where it works"
end_saver gl
echo PASS
