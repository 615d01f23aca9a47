# Shared by the idle watcher's end-to-end tests, sourced after the desktop's own helpers (which give
# WORK, PIDS, fail and wait_exit): the watcher started with its log, and waits for its lines.

# Starts vorla with the arguments after $1, its output in $WORK/$1.log; sets WATCHER and
# WATCHER_STARTED (the time it was started). RUN_AS: a command prefix (e.g. the unprivileged user's).
start_watcher() {
    local log=$1
    shift
    : >"$WORK/$log.log"
    chmod 666 "$WORK/$log.log"
    WATCHER_STARTED=$(date +%s.%N)
    "${RUN_AS[@]}" "$VORLA" "$@" >"$WORK/$log.log" 2>&1 &
    WATCHER=$!
    PIDS+=("$WATCHER")
}

# wait_line LOG TEXT SECONDS: succeeds once $WORK/LOG.log holds TEXT (a fixed string).
wait_line() {
    local deadline=$(($(date +%s) + $3))
    while [ "$(date +%s)" -le "$deadline" ]; do
        grep -qF -- "$2" "$WORK/$1.log" && return 0
        sleep 0.1
    done
    return 1
}

# wait_saver_start LOG N SECONDS: prints the process of the watcher's Nth saver once its log says it
# runs; fails after SECONDS.
wait_saver_start() {
    local deadline=$(($(date +%s) + $3)) pid
    while [ "$(date +%s)" -le "$deadline" ]; do
        pid=$(grep -o "the saver runs (process [0-9]*)" "$WORK/$1.log" | sed -n "$2p" | tr -dc 0-9)
        [ -n "$pid" ] && { echo "$pid"; return 0; }
        sleep 0.05
    done
    return 1
}

# elapsed_since TIME COMPARE SECONDS: COMPARE (at_least, at_most) of the seconds since TIME.
elapsed_since() {
    "$2" "$(awk -v a="$(date +%s.%N)" -v b="$1" 'BEGIN { print a - b }')" "$3"
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
RUN_AS=()
