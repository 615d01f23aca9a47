#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each one for a number of seconds
# (default 60) on a copy of its seed corpus in fuzz/corpus/<target>/. Prints the executions and
# crashes per target; exits non-zero when any target crashed. Crash inputs stay in build/fuzz/crashes/.
# $VORLA_FUZZ_BUILD_DIR names another build directory.
# Usage: scripts/fuzz.sh [seconds] [target...]   (targets: profile preset settings)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile preset settings)
build=${VORLA_FUZZ_BUILD_DIR:-build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_FUZZ=ON \
    -DVORLA_BUILD_HOSTS=OFF -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/crashes"
# The targets' settings files live here, in memory when the system offers it.
scratch=$(mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" vorla-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export VORLA_FUZZ_SCRATCH=$scratch
failed=0
for t in "${targets[@]}"; do
    work="$build/corpus/$t"
    rm -rf "$work"
    mkdir -p "$work"
    cp -r fuzz/corpus/"$t"/. "$work"/
    log="$build/$t.log"
    status=0
    before=$(find "$build/crashes" -name "$t-*" | wc -l)
    # -rss_limit_mb: an input that makes the program allocate without bound is a crash too.
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$t-" "$work" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    crashes=$(($(find "$build/crashes" -name "$t-*" | wc -l) - before))
    [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ] && crashes=1
    echo "fuzz_$t: ${runs:-0} executions in ${seconds} s, $crashes crashes"
    if [ "$crashes" -ne 0 ]; then
        failed=1
        tail -n 40 "$log" >&2
    fi
done
exit $failed
