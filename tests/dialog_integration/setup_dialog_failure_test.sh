#!/usr/bin/env bash
# The setup dialog where its toolkit cannot go on: the exit status is never OK's 1 ("saved"), the
# process says why on stderr and no settings file is written.
#
#   setup_dialog_failure_test.sh <case> <program> [arguments...]
#
# case no-fonts:   fontconfig reads a configuration with no fonts in it.
# case few-files:  the process may hold four open files (the standard three and the X connection).
set -euo pipefail
case_name=$1
shift
. "$(dirname "$0")/../support/artifacts.sh"
need_tools setup_dialog_failure_test Xvfb prlimit
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -noreset -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "could not start Xvfb"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
export VORLA_CONFIG_DIR="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:${LSAN_OPTIONS:-}"

case "$case_name" in
no-fonts)
    printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$work/fonts.conf"
    run=(env FONTCONFIG_FILE="$work/fonts.conf" "$@")
    ;;
few-files)
    run=(prlimit --nofile=4 "$@")
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

code=0
(
    # Only the standard three are the program's: files the test runner left open would count too.
    for fd in /proc/$BASHPID/fd/*; do
        fd=${fd##*/}
        [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    exec timeout 30 "${run[@]}"
) >"$work/app.log" 2>&1 || code=$?
cat "$work/app.log"
[ "$code" = 2 ] || { echo "the dialog that could not go on ended with $code, not 2"; exit 1; }
grep -q '^vorla: .*nothing was saved' "$work/app.log" || { echo "no line saying why"; exit 1; }
[ ! -e "$VORLA_CONFIG_DIR/control.ini" ] || { echo "a settings file was written"; exit 1; }
echo "the dialog that could not go on ended with 2"
