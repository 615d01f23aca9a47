#!/usr/bin/env bash
# The whole system's CPU use of the running saver under Xvfb, per presented frame: the saver process
# and the X server (and, for vorla.scr under Wine, wineserver and Wine's other processes), side by
# side with two of xscreensaver's hacks (swirl, cwaves) run the same way in the same run, and with
# vorla's own Wayland host on headless sway ("wayland": the compositor's CPU in the X column).
#
#   bench/presenter/saver_cpu.sh [build/release/src/app/vorla] [extra vorla arguments...]
#
# Each subject gets a fresh Xvfb (SIZE, default 1920x1080, 24 bits), runs full screen for SETTLE
# seconds (default 5: the first image is drawn), then is measured over MEASURE seconds (default 20);
# RUNS rounds (default 3) take turns between the subjects, and the medians are printed at the end.
# CPU time is what the kernel accounts to every thread of each process (/proc/<pid>/task/*/schedstat).
# Frames are the presenter's own counters: vorla --stats prints them on SIGUSR1, vorla.scr rewrites
# VORLA_PRESENT_LOG every second; frames per second come from their own timestamps.
#   SCR=path/vorla.scr (default build/win64/src/host/win32/vorla.scr when built; SCR=none skips Wine)
#   PEERS=none skips the hacks (they run when /usr/libexec/xscreensaver/swirl and cwaves exist)
#   SUBJECTS="copies vorla cmap scr swirl cwaves" picks and orders the subjects; "copies" is the least a
#   CPU-presented frame costs, measured by bench_two_copies on the round's own Xvfb (one memcpy of the
#   frame through buffers larger than the last-level cache, and the X server's CPU for one
#   XShmPutImage of it), back to back and at the saver's pace (PACE_MS, default 35: the server's put
#   costs about twice as much when its caches have gone cold between frames, as they do for the
#   saver): vorla's whole per re-coloured frame is given as a ratio to both; "cmap" is
#   vorla --colour-map (the X server looks the colours up); "unmapped" is vorla whose window (found by
#   its name) is unmapped before the measurement, "covered" vorla under a full-screen window: both must
#   present nothing and cost next to nothing; "wayland" is vorla -s on a headless sway of one SIZE
#   output (software rendering, pixman; run as "nobody" under root, as sway refuses root), in the
#   default subjects when sway is installed; WAYLAND_OUTPUTS=N (default 1) splits SIZE into N outputs
#   side by side (SIZE=3840x1080 WAYLAND_OUTPUTS=2: two 1920x1080 outputs, Xvfb's 3840x1080 picture).
#   "wlfloor" is the least a CPU-presented picture costs on the same sway, the Wayland counterpart of
#   "copies": bench_wayland_floor commits buffers on every output as the saver does, every PACE_MS,
#   copying a pre-coloured picture into each (a memcpy) instead of re-colouring; sway's CPU per
#   picture and the client's, and the ratio of both to the two copies at the pace
#   (WAYLAND_FLOOR=path/bench_wayland_floor, default the build tree's; in the default subjects with
#   "wayland" when built). BASELINE= adds "wayland0" too when "wayland" runs.
#   SCR32=path/vorla.scr adds "scr32", the 32-bit build (default build/win32/... when built).
#   TWO_COPIES=path/bench_two_copies (default: the build tree's, next to vorla's).
# Each subject checks that it measured what it says: vorla presented frames at SIZE, an unmapped or
# covered saver presented none, a hack was still running; a subject that fails its check is marked
# "CHECK FAILED" and the script exits with 1 after printing everything.
#   BASELINE=path/vorla and BASELINE_SCR=path/vorla.scr add "vorla0" and "scr0", an older build run
#   the same way in the same rounds (before and after figures from the same run).
# The palette's pace is random per run (a change every 20-49 ms), so a share of a core varies between
# runs; judge the milliseconds per frame, and the share scaled to 50 frames per second.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
VORLA=${1:-$repo/build/release/src/app/vorla}
shift || true
SIZE=${SIZE:-1920x1080}
SETTLE=${SETTLE:-5}
MEASURE=${MEASURE:-${SECONDS_MEASURED:-20}}
RUNS=${RUNS:-3}
PACE_MS=${PACE_MS:-35} # the two copies' pace: about the saver's (a palette change every 20-49 ms)
HACKS=${HACKS:-/usr/libexec/xscreensaver}
SCR=${SCR:-$repo/build/win64/src/host/win32/vorla.scr}
[ "$SCR" = none ] || [ -f "$SCR" ] || SCR=none
SCR32=${SCR32:-$repo/build/win32/src/host/win32/vorla.scr}
[ "$SCR" != none ] && [ -f "$SCR32" ] || SCR32=none
command -v wine >/dev/null || { SCR=none; SCR32=none; }
source "$here/build_tree.sh"
TWO_COPIES=${TWO_COPIES:-$(build_tree)/bench/presenter/bench_two_copies}
[ -x "$TWO_COPIES" ] || TWO_COPIES=none
WAYLAND_FLOOR=${WAYLAND_FLOOR:-$(build_tree)/bench/presenter/bench_wayland_floor}
[ -x "$WAYLAND_FLOOR" ] || WAYLAND_FLOOR=none
BASELINE=${BASELINE:-}
BASELINE_SCR=${BASELINE_SCR:-}
[ "$SCR" != none ] || BASELINE_SCR=""
if [ -z "${SUBJECTS:-}" ]; then
    SUBJECTS="vorla cmap"
    [ "$TWO_COPIES" = none ] || SUBJECTS="copies $SUBJECTS"
    if command -v sway >/dev/null; then
        SUBJECTS="$SUBJECTS wayland"
        [ -z "$BASELINE" ] || SUBJECTS="$SUBJECTS wayland0"
        [ "$WAYLAND_FLOOR" = none ] || SUBJECTS="$SUBJECTS wlfloor"
    fi
    [ -z "$BASELINE" ] || SUBJECTS="$SUBJECTS vorla0"
    [ "$SCR" = none ] || SUBJECTS="$SUBJECTS scr"
    [ "$SCR32" = none ] || SUBJECTS="$SUBJECTS scr32"
    [ -z "$BASELINE_SCR" ] || SUBJECTS="$SUBJECTS scr0"
    if [ "${PEERS:-auto}" != none ] && [ -x "$HACKS/swirl" ] && [ -x "$HACKS/cwaves" ]; then
        SUBJECTS="$SUBJECTS swirl cwaves"
    fi
fi
[ -x "$VORLA" ] || { echo "saver_cpu: no vorla at $VORLA" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "saver_cpu: Xvfb is not installed" >&2; exit 77; }

WORK=$(mktemp -d)
XVFB="" SUBJECT_PID=""
stop_all() {
    if [ -n "$SUBJECT_PID" ]; then kill -TERM "$SUBJECT_PID" 2>/dev/null; wait "$SUBJECT_PID" 2>/dev/null || true; fi
    SUBJECT_PID=""
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
    if [ -n "$XVFB" ]; then kill "$XVFB" 2>/dev/null; wait "$XVFB" 2>/dev/null || true; fi
    XVFB=""
    return 0
}
trap 'stop_all; rm -rf "$WORK"' EXIT

start_xvfb() {
    : >"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${SIZE}x${DEPTH:-24}" -br -nolisten tcp +extension GLX \
        3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB=$!
    for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || { echo "saver_cpu: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
}

# reachable PATH NAME [USER PREFIX...]: PATH, or a copy in $WORK named NAME where the user cannot run it.
reachable() {
    local path=$1 name=$2
    shift 2
    if "$@" test -x "$path"; then echo "$path"; else cp "$path" "$WORK/$name" && echo "$WORK/$name"; fi
}

# Headless sway with one output of SIZE instead of Xvfb (its process goes where the X server's does);
# sets WAYLAND_ENV to the environment, and the user, the saver runs with.
start_sway() {
    local runtime=$WORK/runtime as_user=()
    rm -rf "$runtime"
    mkdir -m 700 "$runtime"
    chmod 755 "$WORK"
    if [ "$(id -u)" = 0 ]; then
        chown nobody "$runtime"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    local outputs=${WAYLAND_OUTPUTS:-1} width=${SIZE%x*} height=${SIZE#*x} i
    : >"$WORK/sway.config"
    for i in $(seq "$outputs"); do
        echo "output HEADLESS-$i resolution $((width / outputs))x$height position $(((i - 1) * width / outputs)) 0" \
            >>"$WORK/sway.config"
    done
    printf 'xwayland disable\ndefault_border none\n' >>"$WORK/sway.config"
    chmod 644 "$WORK/sway.config"
    "${as_user[@]}" env XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS="$outputs" \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$WORK/sway.config" >"$WORK/sway.log" 2>&1 &
    XVFB=$!
    for _ in $(seq 100); do ls "$runtime"/wayland-? >/dev/null 2>&1 && break; sleep 0.1; done
    local socket
    socket=$(ls "$runtime"/wayland-? 2>/dev/null | head -1)
    [ -n "$socket" ] || { echo "saver_cpu: sway did not start" >&2; cat "$WORK/sway.log" >&2; exit 1; }
    mkdir -p "$WORK/config-wayland"
    [ "$(id -u)" = 0 ] && chown nobody "$WORK/config-wayland"
    # The build tree may lie where that user cannot reach (a checkout under /root): then copies serve.
    VORLA_WAYLAND=$(reachable "$VORLA" vorla-wayland "${as_user[@]}")
    [ -z "$BASELINE" ] || VORLA_WAYLAND0=$(reachable "$BASELINE" vorla-wayland0 "${as_user[@]}")
    [ "$WAYLAND_FLOOR" = none ] || WAYLAND_FLOOR_RUN=$(reachable "$WAYLAND_FLOOR" bench-wayland-floor "${as_user[@]}")
    WAYLAND_ENV=("${as_user[@]}" env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="${socket##*/}"
                 VORLA_CONFIG_DIR="$WORK/config-wayland")
}

# CPU nanoseconds of all threads of the given processes.
cpu_ns() {
    local total=0 pid t
    for pid in "$@"; do
        for t in /proc/"$pid"/task/*/schedstat; do
            [ -r "$t" ] && total=$((total + $(cut -d' ' -f1 "$t" 2>/dev/null || echo 0)))
        done
    done
    echo "$total"
}
now_ns() { date +%s%N; }

# The processes of this run's Wine prefix: wineserver, the saver (vorla.scr) and the others.
wine_pids() { # wine_pids server|saver|other
    local pid comm
    for pid in $(pgrep -u "$(id -u)" .); do
        [ "$pid" = "$XVFB" ] && continue
        grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null || continue
        comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
        case "$1:$comm" in
            server:wineserver*) echo "$pid" ;;
            saver:vorla.scr*) echo "$pid" ;;
            other:wineserver* | other:vorla.scr*) ;;
            other:*) echo "$pid" ;;
        esac
    done
}

# frames_at <snapshot name>: "frames uptime recoloured_frames" of the subject now.
frames_at() {
    case "$1" in
        vorla | vorla0 | unmapped | covered | cmap | wayland | wayland0)
            local before
            before=$(grep -c "vorla stats" "$WORK/vorla.log" || true)
            kill -USR1 "$SUBJECT_PID"
            for _ in $(seq 50); do
                [ "$(grep -c "vorla stats" "$WORK/vorla.log" || true)" -gt "$before" ] && break
                sleep 0.02
            done
            grep "vorla stats" "$WORK/vorla.log" | tail -1 |
                sed -E 's/.* frames ([0-9]+),.* uptime ([0-9.]+) s, recoloured frames ([0-9]+).*/\1 \2 \3/'
            ;;
        scr | scr0 | scr32)
            sed -E 's/^frames ([0-9]+) .*fullFrames ([0-9]+) .* uptime ([0-9.]+).*/\1 \3 \2/' "$WORK/present.log" ;;
        *) echo "0 0 0" ;;
    esac
}

# The least a CPU-presented frame costs on this round's X server: appends "memcpy_ms put_server_ms"
# to $WORK/copies.
measure_copies() {
    start_xvfb
    local line
    line=$("$TWO_COPIES" copies "$XVFB" 300 "$PACE_MS") || { echo "saver_cpu: bench_two_copies failed" >&2; exit 1; }
    stop_all
    echo "$line" | awk '{ print $2, $4, $6, $8 }' >>"$WORK/copies"
    echo "$line" | awk '{ printf "  round %s %-8s back to back: memcpy (cold) %.3f + X per put %.3f = %.3f ms; every %d ms: %.3f + %.3f = %.3f ms\n",
        r, "copies", $2, $4, $2 + $4, $10, $6, $8, $6 + $8 }' r="$1"
}

# The least CPU the compositor spends per picture on this round's sway: appends "compositor_ms
# client_ms" to $WORK/wlfloor.
measure_wlfloor() {
    start_sway
    local line
    line=$("${WAYLAND_ENV[@]}" "$WAYLAND_FLOOR_RUN" "$XVFB" "$MEASURE" "$PACE_MS") ||
        { echo "saver_cpu: bench_wayland_floor failed" >&2; exit 1; }
    stop_all
    echo "$line" | awk '{ print $2, $4 }' >>"$WORK/wlfloor"
    echo "$line" | awk '{ printf "  round %s %-8s every %d ms: sway %.3f ms per picture on %d outputs (%s), the client copying pre-coloured pictures %.3f ms\n",
        r, "wlfloor", p, $2, $8, $10, $4 }' r="$1" p="$PACE_MS"
}

# One measurement of one subject: prints "subject fps saver_share x_share wineserver_share
# wineother_share recolour_ms memcpy_ms recoloured_per_s check" (shares in percent of one core; check
# "ok" or what the subject failed to be).
measure() {
    local subject=$1 saver_pids server_pids=() other_pids=() cover=""
    if [[ "$subject" == wayland* ]]; then start_sway; else start_xvfb; fi
    case "$subject" in
        wayland | wayland0)
            local binary=$VORLA_WAYLAND
            [ "$subject" = wayland0 ] && binary=$VORLA_WAYLAND0
            "${WAYLAND_ENV[@]}" "$binary" -s --stats "${VORLA_ARGS[@]}" 2>"$WORK/vorla.log" &
            SUBJECT_PID=$! ;;
        vorla | vorla0 | unmapped | covered | cmap)
            local binary=$VORLA extra=()
            [ "$subject" = vorla0 ] && binary=$BASELINE
            [ "$subject" = cmap ] && extra=(--colour-map)
            VORLA_CONFIG_DIR="$WORK" "$binary" -s --stats "${extra[@]}" "${VORLA_ARGS[@]}" 2>"$WORK/vorla.log" &
            SUBJECT_PID=$! ;;
        scr | scr0 | scr32)
            local scr=$SCR
            [ "$subject" = scr0 ] && scr=$BASELINE_SCR
            [ "$subject" = scr32 ] && scr=$SCR32
            rm -f "$WORK/present.log"
            VORLA_PRESENT_LOG="Z:$WORK/present.log" wine "$scr" /s >/dev/null 2>&1 &
            SUBJECT_PID=$! ;;
        *)
            "$HACKS/$subject" -root >/dev/null 2>&1 &
            SUBJECT_PID=$! ;;
    esac
    sleep "$SETTLE"
    local check=ok
    if [ "$subject" = unmapped ]; then
        local ids
        ids=$(xdotool search --name '^Kel Vorla$' 2>/dev/null || true)
        [ -n "$ids" ] || check="failed:no-window-to-unmap"
        for id in $ids; do xdotool windowunmap "$id"; done
        sleep 1
    fi
    if [ "$subject" = covered ]; then
        "$TWO_COPIES" cover >"$WORK/cover.log" 2>&1 &
        cover=$!
        for _ in $(seq 100); do grep -q covering "$WORK/cover.log" && break; sleep 0.05; done
        grep -q covering "$WORK/cover.log" || check="failed:no-cover"
        sleep 1
    fi
    if [[ "$subject" == scr* ]]; then
        mapfile -t saver_pids < <(wine_pids saver)
        mapfile -t server_pids < <(wine_pids server)
        mapfile -t other_pids < <(wine_pids other)
        for _ in $(seq 30); do [ -s "$WORK/present.log" ] && break; sleep 0.1; done
    else
        saver_pids=("$SUBJECT_PID")
    fi
    local f0 s0 x0 w0 o0 t0 f1 s1 x1 w1 o1 t1
    f0=$(frames_at "$subject")
    t0=$(now_ns); s0=$(cpu_ns "${saver_pids[@]}"); x0=$(cpu_ns "$XVFB")
    w0=$(cpu_ns "${server_pids[@]}"); o0=$(cpu_ns "${other_pids[@]}")
    sleep "$MEASURE"
    t1=$(now_ns); s1=$(cpu_ns "${saver_pids[@]}"); x1=$(cpu_ns "$XVFB")
    w1=$(cpu_ns "${server_pids[@]}"); o1=$(cpu_ns "${other_pids[@]}")
    f1=$(frames_at "$subject")
    kill -0 "$SUBJECT_PID" 2>/dev/null || [ "$check" != ok ] || check="failed:ended-early"
    if [ -n "$cover" ]; then kill "$cover" 2>/dev/null; wait "$cover" 2>/dev/null || true; fi
    stop_all
    local timing="0 0" display=""
    case "$subject" in
        vorla | vorla0 | unmapped | covered | cmap)
            timing=$(grep "vorla stats" "$WORK/vorla.log" | tail -1 |
                sed -E 's/.*recolour ms per frame ([0-9.]+), memcpy ms per frame ([0-9.]+).*/\1 \2/')
            display=$(grep "vorla stats" "$WORK/vorla.log" | tail -1 | sed -E 's/.*display ([0-9]+x[0-9]+),.*/\1/')
            grep "vorla stats" "$WORK/vorla.log" | tail -1 | sed -E 's/.*presenter ([^,]*(, kernel [^,]*)?),.*/\1/' \
                >"$WORK/presenter.$subject" ;;
        wayland | wayland0)
            timing="$(grep "vorla stats" "$WORK/vorla.log" | tail -1 | sed -E 's/.*recolour ms per frame ([0-9.]+).*/\1/') 0"
            display=$(grep "vorla stats" "$WORK/vorla.log" | tail -1 | sed -E 's/.*display ([0-9]+x[0-9]+),.*/\1/') ;;
        scr*)
            timing=$(sed -E 's/.*msPerFullFrame ([0-9.]+).*/\1 0/' "$WORK/present.log")
            grep -o ' kernel [a-z0-9-]*' "$WORK/present.log" | sed 's/^ kernel /kernel /' >"$WORK/presenter.$subject"
            display=$(sed -E 's/.* window ([0-9]+x[0-9]+).*/\1/' "$WORK/present.log") ;;
    esac
    awk -v n="$subject" -v f0="$f0" -v f1="$f1" -v t="$((t1 - t0))" -v s="$((s1 - s0))" \
        -v x="$((x1 - x0))" -v w="$((w1 - w0))" -v o="$((o1 - o0))" -v timing="$timing" \
        -v display="$display" -v size="$SIZE" -v check="$check" 'BEGIN {
        split(f0, a, " "); split(f1, b, " ");
        span = b[2] - a[2];
        fps = (span > 0) ? (b[1] - a[1]) / span : 0;
        rps = (span > 0) ? (b[3] - a[3]) / span : 0;
        # What each subject must have done for its figures to mean what they say.
        if (check == "ok") {
            if (n ~ /^(unmapped|covered)$/ && b[1] != a[1]) check = "failed:presented-" (b[1] - a[1]) "-frames";
            else if (n ~ /^(vorla|vorla0|cmap|wayland|wayland0|scr|scr0|scr32)$/ && fps <= 0) check = "failed:no-frames";
            else if (display != "" && n !~ /^scr/ && display != size) check = "failed:display-" display;
        }
        split(timing, m, " ");
        printf "%s %.2f %.3f %.3f %.3f %.3f %s %s %.2f %s\n", n, fps, 100 * s / t, 100 * x / t, 100 * w / t,
            100 * o / t, m[1], m[2], rps, check }'
}

# The machine, as the figures depend on it.
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
llc=$(cat /sys/devices/system/cpu/cpu0/cache/index3/size 2>/dev/null || echo "?")

VORLA_ARGS=("$@")
if [[ " $SUBJECTS " == *" scr"* ]]; then
    export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    unset WINELOADER WINESERVER
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
fi

echo "saver_cpu: $cpu_model, $(nproc) cores to run on ($(grep -c ^processor /proc/cpuinfo) in the machine)," \
    "last-level cache $llc, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "saver_cpu: $SIZE, settle ${SETTLE} s, measure ${MEASURE} s, $RUNS rounds of: $SUBJECTS"
for round in $(seq "$RUNS"); do
    for subject in $SUBJECTS; do
        if [ "$subject" = copies ]; then
            measure_copies "$round"
            continue
        fi
        if [ "$subject" = wlfloor ]; then
            measure_wlfloor "$round"
            continue
        fi
        measure "$subject" >"$WORK/line"
        line=$(cat "$WORK/line")
        echo "$line" >>"$WORK/results"
        echo "round $round: $line" |
            awk '{ printf "  round %s %-8s %6.1f frames/s (%5.1f re-coloured)  saver %5.2f%%  X %5.2f%%  wineserver %5.2f%%  wine other %5.2f%%%s\n",
                $2, $3, $4, $11, $5, $6, $7, $8, ($12 == "ok") ? "" : "  CHECK FAILED: " substr($12, 8) }'
    done
done
for subject in vorla cmap unmapped covered vorla0 scr scr32 scr0; do
    [ -s "$WORK/presenter.$subject" ] && echo "saver_cpu: $subject drew with presenter $(cat "$WORK/presenter.$subject")"
done
failed=$(awk '$10 != "ok" { print $1 ": " substr($10, 8) }' "$WORK/results" 2>/dev/null | sort -u | tr '\n' ';')

# Medians per subject. "whole" is the saver's process, the X server and wineserver; Wine's other
# processes (winedevice and the like, busy whether or not the saver draws) are shown apart. "whole ms
# per re-coloured frame" charges all of the whole's CPU to the frames a palette change re-coloured.
[ -s "$WORK/copies" ] || : >"$WORK/copies"
[ -s "$WORK/wlfloor" ] || : >"$WORK/wlfloor"
awk -v size="$SIZE" -v copiesfile="$WORK/copies" -v floorfile="$WORK/wlfloor" '
function median(list, count,    i, j, t, v) {
    split(list, v, " ");
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
}
BEGIN {
    while ((getline line < copiesfile) > 0) {
        split(line, q, " "); nc++; cm = cm " " q[1]; cp = cp " " q[2]; ct = ct " " (q[1] + q[2]);
        pm = pm " " q[3]; pp = pp " " q[4]; pt = pt " " (q[3] + q[4])
    }
    while ((getline line < floorfile) > 0) { split(line, q, " "); nf++; fc = fc " " q[1]; fk = fk " " q[2] }
}
{
    n = $1; c[n]++; if (!(n in order)) { order[n] = ++subjects; names[subjects] = n }
    fps[n] = fps[n] " " $2; saver[n] = saver[n] " " $3; x[n] = x[n] " " $4; ws[n] = ws[n] " " $5;
    wo[n] = wo[n] " " $6; all = $3 + $4 + $5; whole[n] = whole[n] " " all;
    if ($2 > 0) { sf[n] = sf[n] " " (10 * $3 / $2); wf[n] = wf[n] " " (10 * all / $2) }
    if ($9 > 0) { rf[n] = rf[n] " " (10 * all / $9); nr[n]++ }
    rc[n] = rc[n] " " $7; mc[n] = mc[n] " " $8
    if ($10 != "ok") bad[n] = bad[n] " " substr($10, 8)
}
END {
    printf "\nmedians at %s over %d rounds (share of one core; ms of CPU per presented frame; whole@50: the\n", size, c[names[1]];
    printf "whole system'"'"'s share at 50 frames/s, the fastest pace)\n";
    if (nc > 0) {
        copies = median(ct, nc); paced = median(pt, nc);
        printf "two copies: %.3f ms per frame back to back (one cold memcpy %.3f ms + the X server per XShmPutImage %.3f ms)\n",
            copies, median(cm, nc), median(cp, nc);
        printf "two copies: %.3f ms per frame at the saver'"'"'s pace (memcpy %.3f ms + put %.3f ms)\n", paced, median(pm, nc), median(pp, nc)
    }
    if (nf > 0) {
        floor = median(fc, nf);
        floorclient = median(fk, nf);
        printf "wayland floor: %.3f ms per picture (the client'"'"'s memcpy into the buffers %.3f ms + sway %.3f ms)\n", floorclient + floor, floorclient, floor
    }
    printf "%-8s %8s %7s %7s %7s %7s %7s %9s %9s %8s %9s  %s\n", "", "frames/s", "saver", "X", "wsrv", "whole",
        "wine bg", "saver ms", "whole ms", "whole@50", "ms/recol", "recolour ms per frame";
    for (i = 1; i <= subjects; i++) {
        n = names[i]; k = c[n];
        F = median(fps[n], k); S = median(saver[n], k); X = median(x[n], k); WS = median(ws[n], k);
        WO = median(wo[n], k); A = median(whole[n], k); med[n] = A;
        note = (n in bad) ? "  CHECK FAILED:" bad[n] : "";
        if (F > 0) {
            SF = median(sf[n], k); WF = median(wf[n], k); perframe[n] = WF; saverframe[n] = SF;
            RF = (nr[n] > 0) ? median(rf[n], nr[n]) : 0; perrecol[n] = RF;
            R = median(rc[n], k); M = median(mc[n], k);
            rec = (M > 0) ? sprintf("%.3f (%.2fx a warm memcpy of the frame, %.3f)", R, R / M, M) : sprintf("%.3f", R);
            printf "%-8s %8.1f %6.2f%% %6.2f%% %6.2f%% %6.2f%% %6.2f%% %9.3f %9.3f %7.1f%% %9s  %s%s\n", n, F, S, X, WS, A, WO, SF, WF, 5 * WF,
                (RF > 0) ? sprintf("%.3f", RF) : "-", rec, note
        } else {
            printf "%-8s %8s %6.2f%% %6.2f%% %6.2f%% %6.2f%% %6.2f%% %9s %9s %8s %9s%s\n", n, "-", S, X, WS, A, WO, "-", "-", "-", "-", note
        }
    }
    printf "\nratios:";
    if (copies > 0) for (i = 1; i <= subjects; i++) {
        n = names[i]; if (perrecol[n] > 0 && n !~ /^(scr|wayland)/)
            printf "  %s/two copies %.2f at the pace, %.2f back to back (per re-coloured frame)", n, perrecol[n] / paced, perrecol[n] / copies
    }
    # Wayland against its own floor and the floor against X11'"'"'s, whether or not vorla ran.
    if (perrecol["wayland"] > 0 && floor > 0)
        printf "  wayland/wayland floor %.2f (per re-coloured picture)", perrecol["wayland"] / (floorclient + floor);
    if (floor > 0 && paced > 0) printf "  wayland floor/two copies %.2f (at the pace)", (floorclient + floor) / paced;
    if (floor > 0 && nc > 0) printf "  sway floor/X per put %.2f (at the pace)", floor / median(pp, nc);
    if (("wayland0" in perframe) && perframe["wayland0"] > 0) printf "  wayland/wayland0 %.2f (per frame)", perframe["wayland"] / perframe["wayland0"];
    if ("vorla" in med) {
        for (i = 1; i <= subjects; i++) { n = names[i]; if ((n == "swirl" || n == "cwaves") && med[n] > 0) printf "  vorla/%s %.2f (share of a core)", n, med["vorla"] / med[n] }
        if (("wayland" in perframe) && perframe["vorla"] > 0) printf "  wayland/vorla %.2f (per frame, compositor and X server counted)", perframe["wayland"] / perframe["vorla"];
        if (perrecol["wayland"] > 0 && perrecol["vorla"] > 0) printf "  wayland/vorla %.2f (per re-coloured picture)", perrecol["wayland"] / perrecol["vorla"];
        if (("scr" in perframe) && perframe["vorla"] > 0) printf "  Wine/Linux %.2f (scr/vorla per frame)", perframe["scr"] / perframe["vorla"];
        if (("scr32" in perframe) && perframe["vorla"] > 0) printf "  Wine 32-bit/Linux %.2f (scr32/vorla per frame)", perframe["scr32"] / perframe["vorla"];
        if (("cmap" in perframe) && perframe["vorla"] > 0) printf "  cmap/vorla %.2f (per frame)", perframe["cmap"] / perframe["vorla"];
        if (("vorla0" in perframe) && perframe["vorla0"] > 0) printf "  vorla/vorla0 %.2f (per frame)", perframe["vorla"] / perframe["vorla0"];
        if (("scr0" in perframe) && perframe["scr0"] > 0) printf "  scr/scr0 %.2f (per frame)", perframe["scr"] / perframe["scr0"];
    }
    printf "\n"
}' "$WORK/results"
if [ -n "$failed" ]; then
    echo "saver_cpu: CHECK FAILED: $failed" >&2
    exit 1
fi
