#!/usr/bin/env bash
# What the saver costs to start and to hold, by presenter choice: the default (which settles on the
# CPU lookup where OpenGL would render in software, as under Xvfb) against --no-gl, full screen on a
# fresh Xvfb. For each run and each subject:
# - start-up: from the exec of vorla -s to its "first frame presented" (VORLA_DEBUG), stamped with
#   bash's EPOCHREALTIME as each line of stderr arrives (no process started per line);
# - RSS and threads: /proc/<pid>/status one second after the first frame.
# Medians (min..max) are printed per subject at the end.
#
#   bench/presenter/startup.sh [build/release/src/app/vorla]
#   SIZE=1920x1080 (Xvfb's screen), RUNS=10, SUBJECTS="default no-gl" (also "gl": --gl),
#   BASELINE=path/vorla adds "default0" and "no-gl0", an older build run in the same rounds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
VORLA=${1:-$repo/build/release/src/app/vorla}
SIZE=${SIZE:-1920x1080}
RUNS=${RUNS:-10}
BASELINE=${BASELINE:-}
SUBJECTS=${SUBJECTS:-"default no-gl${BASELINE:+ default0 no-gl0}"}
[ -x "$VORLA" ] || { echo "startup: no vorla at $VORLA" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "startup: Xvfb is not installed" >&2; exit 77; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "startup: needs bash 5 (EPOCHREALTIME)" >&2; exit 2; }

work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
: >"$work/display"
Xvfb -displayfd 3 -screen 0 "${SIZE}x24" -nolisten tcp +extension GLX 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
export VORLA_CONFIG_DIR=$work/config
mkdir -p "$VORLA_CONFIG_DIR"

stamp() { while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done; }

# $1: subject; appends "ms rss_kb threads" to $work/$1.
measure() {
    local subject=$1 program=$VORLA args=(-s)
    case $subject in
    no-gl*) args+=(--no-gl) ;;
    gl*) args+=(--gl) ;;
    esac
    case $subject in *0) program=$BASELINE ;; esac
    local log="$work/run.log"
    : >"$log"
    local start=$EPOCHREALTIME
    VORLA_DEBUG=1 "$program" "${args[@]}" 2> >(stamp >"$log") &
    local pid=$!
    for _ in $(seq 1000); do grep -q "first frame presented" "$log" && break; sleep 0.01; done
    local first
    first=$(awk '/first frame presented/ { print $1; exit }' "$log")
    [ -n "$first" ] || { echo "startup: $subject: no first frame" >&2; cat "$log" >&2; kill "$pid"; exit 1; }
    sleep 1
    local rss threads
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" || true
    awk -v a="$start" -v b="$first" -v r="$rss" -v t="$threads" \
        'BEGIN { printf "%.1f %d %d\n", (b - a) * 1000, r, t }' >>"$work/$subject"
}

for run in $(seq "$RUNS"); do
    for subject in $SUBJECTS; do measure "$subject"; done
done

summary() { # column $2 of file $1: median (min..max)
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s (%s..%s)", m, v[1], v[NR] }'
}
echo "vorla -s at $SIZE under Xvfb, $RUNS runs, $(nproc) cores; median (min..max)"
for subject in $SUBJECTS; do
    printf "%-9s start-up to the first frame %s ms, RSS %s kB, threads %s\n" "$subject" \
        "$(summary "$work/$subject" 1)" "$(summary "$work/$subject" 2)" "$(summary "$work/$subject" 3)"
done
