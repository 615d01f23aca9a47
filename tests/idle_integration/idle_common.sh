# Shared by the idle watcher's end-to-end tests, sourced after the desktop's own helpers (which give
# WORK, PIDS, fail and wait_exit): the watcher started with its log, and waits for its lines.

# Starts vorla with the arguments after $1, its output in $WORK/$1.log; sets WATCHER and
# WATCHER_STARTED (the time it was started) and WATCHER_LOG ($1). RUN_AS: a command prefix (e.g. the unprivileged user's).
start_watcher() {
    local log=$1
    shift
    : >"$WORK/$log.log"
    chmod 666 "$WORK/$log.log"
    WATCHER_STARTED=$(date +%s.%N)
    WATCHER_LOG=$log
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

# elapsed_since TIME COMPARE SECONDS: COMPARE (the desktop helpers' at_least) of the seconds since TIME.
elapsed_since() {
    "$2" "$(awk -v a="$(date +%s.%N)" -v b="$1" 'BEGIN { print a - b }')" "$3"
}
RUN_AS=()

# expect_first_start LOG THROUGH: the watcher of LOG starts its first saver 2 idle seconds after it
# was started, and says it watches through THROUGH; sets SAVER_PID.
expect_first_start() {
    SAVER_PID=$(wait_saver_start "$1" 1 20) || fail "--idle 2: no saver started"
    elapsed_since "$WATCHER_STARTED" at_least 1.9 || fail "--idle 2: the saver started before 2 idle seconds"
    grep -qF "through $2" "$WORK/$1.log" || fail "--idle 2: not through $2"
}

# move_until LOG TEXT SECONDS: moves the pointer to and fro, as a user would go on moving it, until
# $WORK/LOG.log holds TEXT (a fixed string), for up to SECONDS; sets MOVED to the time of the last
# move. The saver's window shows before it listens for motion: one move could come too soon.
move_until() {
    local deadline=$(($(date +%s) + $3)) x=100
    while [ "$(date +%s)" -le "$deadline" ]; do
        x=$((300 - x))
        xdotool mousemove "$x" 150
        MOVED=$(date +%s.%N)
        sleep 0.2
        grep -qF -- "$2" "$WORK/$1.log" && return 0
    done
    return 1
}

# expect_restart LOG ENDED END: once the caller ended saver $SAVER_PID at time ENDED, its end (with
# END, "exit 0") is in LOG and the next saver starts 2 idle seconds later; sets SAVER_PID to it.
expect_restart() {
    wait_line "$1" "the saver (process $SAVER_PID) ended with $3" 10 || fail "the saver did not end with $3"
    SAVER_PID=$(wait_saver_start "$1" 2 15) || fail "no second start after the saver ended"
    elapsed_since "$2" at_least 1.9 || fail "the second start came less than 2 s after the saver ended"
}

# expect_held_off SEEN RELEASE...: a watcher started now says SEEN (where the compositor holds the
# inhibitor itself, that it watches; elsewhere, that it sees the inhibitor the caller holds) and
# starts nothing for twice its delay; after the command RELEASE lets go, it starts 2 idle seconds later.
expect_held_off() {
    local seen=$1 released
    shift
    start_watcher held --idle 2
    wait_line held "$seen" 15 || fail "the watcher did not say \"$seen\""
    sleep 4 # twice the delay past the idleness: a start would have come by now
    grep -q "the saver runs" "$WORK/held.log" && fail "the saver started while idleness is inhibited"
    "$@"
    released=$(date +%s.%N)
    SAVER_PID=$(wait_saver_start held 1 15) || fail "no start after the inhibitor ended"
    elapsed_since "$released" at_least 1.9 || fail "the saver started less than 2 s after the inhibitor ended"
    end_watcher
}

# expect_never_over_lock UNLOCK INPUT: a watcher started now sees the session locked and starts
# nothing; once the command UNLOCK has ended the lock and the command INPUT given input, the watcher
# watches again and starts the saver 2 idle seconds after the input.
expect_never_over_lock() {
    local input
    start_watcher locked --idle 2
    wait_line locked "the session is locked" 15 || fail "the watcher did not see the lock"
    grep -q "the saver runs" "$WORK/locked.log" && fail "the saver started over the lock"
    eval "$1"
    eval "$2"
    input=$(date +%s.%N)
    wait_line locked "input; watching for idleness again" 10 || fail "input after the lock went unheard"
    SAVER_PID=$(wait_saver_start locked 1 15) || fail "no start after the lock and input"
    elapsed_since "$input" at_least 1.9 || fail "the saver started less than 2 s after the input"
    end_watcher
}

# end_watcher: SIGTERM ends the watcher with 143, and the saver it started with it.
end_watcher() {
    local saver
    saver=$(grep -o "the saver runs (process [0-9]*)" "$WORK/$WATCHER_LOG.log" | tail -1 | tr -dc 0-9)
    kill -TERM "$WATCHER"
    wait_exit "$WATCHER" 10
    [ "$CODE" = 143 ] || fail "SIGTERM: the watcher's exit status is $CODE (expected 143)"
    if [ -n "$saver" ] && kill -0 "$saver" 2>/dev/null; then
        fail "SIGTERM: the saver (process $saver) outlived its watcher"
    fi
    return 0
}
