# Sourced by the end-to-end tests: waiting for the event a check needs (a log line, a window, a
# file, a process's end), never for a fixed time. Each wait polls its condition until it holds, up
# to a deadline longer than every timeout of the programs under test (the OpenGL probe's 1 s, a
# compositor's or a dialog's few seconds), so that a loaded machine is slow, never wrong.

# The deadline of every wait, in seconds.
WAIT_DEADLINE=${WAIT_DEADLINE:-30}

# wait_until COMMAND...: runs COMMAND every 0.05 s until it succeeds; false after WAIT_DEADLINE s.
wait_until() {
    local end=$((SECONDS + WAIT_DEADLINE))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.05
    done
}

# wait_for_line FILE PATTERN [PID]: until a line of FILE matches PATTERN (grep -E); false after
# WAIT_DEADLINE s, or as soon as process PID (when given) has ended without writing it.
wait_for_line() {
    local file=$1 pattern=$2 pid=${3:-}
    local end=$((SECONDS + WAIT_DEADLINE))
    until grep -Eq -- "$pattern" "$file" 2>/dev/null; do
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            grep -Eq -- "$pattern" "$file" 2>/dev/null
            return
        fi
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.05
    done
}

# wait_gone PID: until process PID (not necessarily a child of this shell) no longer exists.
wait_gone() {
    wait_until eval "! kill -0 $1 2>/dev/null"
}
