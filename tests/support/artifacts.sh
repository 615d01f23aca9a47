# Sourced by the tests of what the packaging scripts make (the Windows savers and installers, the
# Debian package). A plain build has none of it: a test whose artifact was not made skips (exit 77)
# and says what makes it. Where the artifacts are meant to exist (VORLA_REQUIRE_ARTIFACTS=1, which
# scripts/test.sh sets after scripts/package.sh), a missing one fails the test instead.

# need_artifact <test name> <file> <what makes it>
need_artifact() {
    [ -s "$2" ] && return 0
    if [ "${VORLA_REQUIRE_ARTIFACTS:-0}" = 1 ]; then
        echo "FAIL: $2 is missing ($3 makes it)"
        exit 1
    fi
    echo "$1: $2 is missing ($3 makes it): skipped"
    exit 77
}

# need_condition <test name> <reason> <command...>: the command must succeed for the test to run.
need_condition() {
    local name=$1 reason=$2
    shift 2
    "$@" && return 0
    if [ "${VORLA_REQUIRE_ARTIFACTS:-0}" = 1 ]; then
        echo "FAIL: $reason"
        exit 1
    fi
    echo "$name: $reason: skipped"
    exit 77
}
