#!/usr/bin/env bash
# Whole-saver CPU use under Xvfb: runs `vorla -s` at 1920x1080 (or $SIZE), waits until the first image
# is complete ($SETTLE seconds), then reports the process's user+sys time over $SECONDS_MEASURED
# seconds as a share of one core, with the presenter's counters (--stats). Extra arguments go to vorla.
#   bench/presenter/saver_cpu.sh build/release/src/host/sdl/vorla [--no-gl] [--delay 1000]
set -eu
VORLA=$1
shift
SIZE=${SIZE:-1920x1080}
SETTLE=${SETTLE:-10}
MEASURE=${SECONDS_MEASURED:-60}
WORK=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${SIZE}x24" -br -nolisten tcp +extension GLX 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill $SAVER $XVFB 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
SAVER=
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
VORLA_CONFIG_DIR="$WORK" VORLA_DEBUG=1 "$VORLA" -s --stats "$@" 2>"$WORK/vorla.log" &
SAVER=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$SAVER/stat"; }
sleep "$SETTLE"
start=$(ticks)
sleep "$MEASURE"
end=$(ticks)
kill -TERM "$SAVER"
wait "$SAVER" || true
hz=$(getconf CLK_TCK)
awk -v s="$start" -v e="$end" -v hz="$hz" -v t="$MEASURE" -v n="$(nproc)" \
    'BEGIN { printf "cpu over %d s: %.2f s = %.1f%% of one core (nproc %d)\n", t, (e - s) / hz, 100 * (e - s) / hz / t, n }'
grep -E "presenter|stats" "$WORK/vorla.log"
