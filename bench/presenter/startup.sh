#!/usr/bin/env bash
# What the saver costs to start and to hold, by presenter choice: the default (which settles on the
# CPU lookup where OpenGL would render in software, as under Xvfb) against --no-gl, full screen on a
# fresh Xvfb. For each run and each subject:
# - start-up: from the exec of vorla -s to its "first frame presented" (VORLA_DEBUG), stamped with
#   bash's EPOCHREALTIME as each line of stderr arrives (no process started per line);
# - RSS and threads: /proc/<pid>/status one second after the first frame;
# - the first pixel: from the exec to the first pixel on the screen that changed, as the X server's
#   damage reports it (bench_first_pixel, a run of its own), beside the same for xscreensaver's swirl
#   -root ("swirl", in the subjects when the hack is installed): a stock hack's start-up on the same
#   server in the same rounds.
# Medians (min..max) are printed per subject at the end, and the ratio of each first pixel to swirl's.
#
#   bench/presenter/startup.sh [build/release/src/app/vorla]
#   SIZE=1920x1080 (Xvfb's screen), RUNS=10, ROOT=white (the root window's colour; or black),
#   SUBJECTS="default no-gl swirl" (also "gl": --gl),
#   BASELINE=path/vorla adds "default0" and "no-gl0", an older build run in the same rounds,
#   FIRST_PIXEL=path/bench_first_pixel (default: the build tree's, next to vorla's; none: not measured).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
VORLA=${1:-$repo/build/release/src/app/vorla}
SIZE=${SIZE:-1920x1080}
RUNS=${RUNS:-10}
ROOT=${ROOT:-white}
BASELINE=${BASELINE:-}
HACKS=${HACKS:-/usr/libexec/xscreensaver}
source "$here/build_tree.sh"
FIRST_PIXEL=${FIRST_PIXEL:-$(build_tree)/bench/presenter/bench_first_pixel}
[ -x "$FIRST_PIXEL" ] || FIRST_PIXEL=none
swirl=""
[ "$FIRST_PIXEL" = none ] || [ ! -x "$HACKS/swirl" ] || swirl=" swirl"
SUBJECTS=${SUBJECTS:-"default no-gl${BASELINE:+ default0 no-gl0}$swirl"}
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
# A white root by default, as a desktop's background is not black: what a user sees first of a saver
# is the screen covered. On a black root (ROOT=black) a black cover window changes nothing, and the
# first pixel is the first coloured row drawn.
case $ROOT in
white) root=-wr ;;
black) root=-br ;;
*) echo "startup: ROOT is white or black, not '$ROOT'" >&2; exit 2 ;;
esac
Xvfb -displayfd 3 -screen 0 "${SIZE}x24" "$root" -nolisten tcp +extension GLX 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
export VORLA_CONFIG_DIR=$work/config
mkdir -p "$VORLA_CONFIG_DIR"

stamp() { while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done; }

# $1: subject; appends the first pixel's ms to $work/$1.pixel.
first_pixel() {
    local subject=$1 command=("$VORLA" -s)
    case $subject in
    swirl) command=("$HACKS/swirl" -root) ;;
    no-gl0) command=("$BASELINE" -s --no-gl) ;;
    default0) command=("$BASELINE" -s) ;;
    no-gl*) command+=(--no-gl) ;;
    gl*) command+=(--gl) ;;
    esac
    local line
    line=$("$FIRST_PIXEL" "${command[@]}" 2>"$work/pixel.log") ||
        { echo "startup: $subject: no pixel changed" >&2; cat "$work/pixel.log" >&2; exit 1; }
    echo "$line" | awk '{ print $2, $4 }' >>"$work/$subject.pixel"
}

# $1: subject; appends "ms rss_kb threads" to $work/$1.
measure() {
    local subject=$1 program=$VORLA args=(-s)
    [ "$FIRST_PIXEL" = none ] || first_pixel "$subject"
    [ "$subject" = swirl ] && return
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
echo "vorla -s at $SIZE under Xvfb ($ROOT root), $RUNS runs; $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
    "$(nproc) cores to run on, load $(cut -d' ' -f1-3 /proc/loadavg); median (min..max)"
median_of() { # median of column $2 of file $1
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for subject in $SUBJECTS; do
    pixel=""
    if [ -s "$work/$subject.pixel" ]; then
        pixel="first pixel $(summary "$work/$subject.pixel" 1) ms, CPU $(summary "$work/$subject.pixel" 2) ms"
        [ -s "$work/swirl.pixel" ] && [ "$subject" != swirl ] &&
            pixel="$pixel ($(awk -v a="$(median_of "$work/$subject.pixel" 1)" -v b="$(median_of "$work/swirl.pixel" 1)" \
                -v c="$(median_of "$work/$subject.pixel" 2)" -v d="$(median_of "$work/swirl.pixel" 2)" \
                'BEGIN { printf "%.2fx swirl'"'"'s time, %.2fx its CPU", a / b, c / d }'))"
    fi
    if [ "$subject" = swirl ]; then
        printf "%-9s %s\n" "$subject" "$pixel"
    else
        printf "%-9s %s%sstart-up to the first frame %s ms, RSS %s kB, threads %s\n" "$subject" "$pixel" \
            "${pixel:+, }" "$(summary "$work/$subject" 1)" "$(summary "$work/$subject" 2)" "$(summary "$work/$subject" 3)"
    fi
done
