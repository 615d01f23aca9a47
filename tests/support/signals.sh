# Shared by the end-to-end tests of the saver's signals (sourced after a harness that defines WORK,
# PIDS, fail, wait_exit and start_saver, and sets VORLA). RUN_PREFIX (an array, empty by default) is what the
# saver's command line starts with (the Wayland harness runs it as its unprivileged user).
[ -n "${EPOCHREALTIME:-}" ] || skip "this bash has no EPOCHREALTIME (bash 5 and later have)"
RUN_PREFIX=(${RUN_PREFIX[@]+"${RUN_PREFIX[@]}"})

# Sends signal $2 to process $1 for 0.3 s, as often as the shell can, or until the process is gone;
# sets SENT to how many went.
signal_storm() {
    local pid=$1 signal=$2 sent=0
    local until=$((${EPOCHREALTIME/./} + 300000))
    while [ "${EPOCHREALTIME/./}" -lt "$until" ]; do
        kill "-$signal" "$pid" 2>/dev/null || break
        sent=$((sent + 1))
    done
    SENT=$sent
}

# Waits (up to 10 s) until the saver $SAVER says in $WORK/$1.log that it started.
wait_started() {
    for _ in $(seq 100); do
        grep -q "vorla: started:" "$WORK/$1.log" && return 0
        kill -0 "$SAVER" 2>/dev/null || fail "$1: vorla ended before it started"
        sleep 0.1
    done
    fail "$1: vorla did not start within 10 s"
}

signal_storms() { # $1: label, $2: signal, $3: the status expected, $4: runs; then the saver's arguments
    local label=$1 signal=$2 expected=$3 runs=$4 run
    shift 4
    for run in $(seq "$runs"); do
        start_saver "$label-$run" "$@"
        wait_started "$label-$run"
        signal_storm "$SAVER" "$signal"
        wait_exit "$SAVER" 20
        [ "$CODE" = running ] && describe_stuck "$SAVER" >>"$WORK/$label-$run.log"
        [ "$CODE" = "$expected" ] || fail "$label, run $run: status $CODE after a SIG$signal storm ($SENT sent), not $expected"
        grep -q "teardown ran: 0 device contexts and 0 palettes left" "$WORK/$label-$run.log" ||
            fail "$label, run $run: the teardown did not run"
        ! grep -Eq "AddressSanitizer|malloc|corrupted|double free" "$WORK/$label-$run.log" ||
            fail "$label, run $run: the heap was corrupted"
        rm -f "$WORK/$label-$run.log"
    done
    echo "$label: $runs SIG$signal storms (the last of $SENT signals), each ended with $expected after its teardown"
}

# What a process that outlived its signal was doing: its program, its signal masks (blocked,
# pending, ignored, caught) and where it waits, for the failure's log.
describe_stuck() {
    echo "--- still running: $(readlink "/proc/$1/exe" 2>/dev/null)"
    grep -E '^(State|Threads|SigQ|SigPnd|ShdPnd|SigBlk|SigIgn|SigCgt):' "/proc/$1/status" 2>/dev/null
    echo "wchan: $(cat "/proc/$1/wchan" 2>/dev/null)"
    if command -v gdb >/dev/null; then timeout 20 gdb -p "$1" -batch -ex 'thread apply all bt' 2>/dev/null | grep '^#'; fi
    return 0
}

# Waits until process $1 runs the saver itself. Until its exec it is the shell's child, which has the
# shell's own handler for SIGTERM: a signal then is caught and lost, and the saver would run on.
wait_exec() {
    local saver
    saver=$(readlink -f "$VORLA")
    for _ in $(seq $((WAIT_DEADLINE * 100))); do
        [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$saver" ] && return 0
        kill -0 "$1" 2>/dev/null || fail "$2: the saver ended before it started"
        sleep 0.01
    done
    fail "$2: the saver did not start within $WAIT_DEADLINE s"
}

# SIGTERM at a random moment 0-150 ms after exec (before the handlers, in the start-up or in the
# loop) ends the saver with 143, in each of $2 runs of the saver with the arguments after $2.
term_soon_after_exec() {
    local label=$1 runs=$2 run pid delay exit_trap
    shift 2
    for run in $(seq "$runs"); do
        delay=$(printf "0.%03d" $((RANDOM % 151)))
        # The shell's child that execs the saver must not run the harness's cleanup when the signal
        # comes before its exec: it starts without the EXIT trap.
        exit_trap=$(trap -p EXIT)
        trap - EXIT
        "${RUN_PREFIX[@]}" "$VORLA" "$@" >"$WORK/$label.log" 2>&1 &
        pid=$!
        eval "$exit_trap"
        PIDS+=("$pid")
        wait_exec "$pid" "$label, run $run"
        sleep "$delay"
        kill -TERM "$pid"
        wait_exit "$pid" 20
        [ "$CODE" = running ] && describe_stuck "$pid" >>"$WORK/$label.log"
        [ "$CODE" = 143 ] || fail "$label, run $run: status $CODE after SIGTERM ${delay}s after exec, not 143"
    done
    echo "$label: SIGTERM 0-150 ms after exec ended all $runs runs with 143"
}
