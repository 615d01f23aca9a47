# Sourced by the harnesses of the end-to-end tests that start servers (Xvfb, Wayland compositors): how
# a test skips (exit 77, which CTest counts as a skip), checks for the programs it needs and fails
# (showing the logs of its work directory); and, with start_harness, that work directory and the
# processes the test starts (PIDS), which cleanup ends and removes when the test exits; and wait_exit,
# which waits for a process to end and keeps its status.

skip() {
    echo "SKIP: $*"
    exit 77
}

# Skips the test unless every program named is installed (fails it instead in CI, see artifacts.sh).
source "$(dirname "${BASH_SOURCE[0]}")/artifacts.sh"
require_tools() {
    need_tools "$(basename "$0" .sh)" "$@"
}

# Ends the test as failed, after every log in $WORK (its last FAIL_LOG_LINES lines, when set).
fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "${WORK:-/nonexistent}"/*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n "${FAIL_LOG_LINES:-+1}" "$log" >&2; }
    done
    exit 1
}

# Makes WORK and PIDS, and has cleanup run when the test exits.
start_harness() {
    WORK=$(mktemp -d)
    PIDS=()
    trap cleanup EXIT
}

cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$WORK"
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
