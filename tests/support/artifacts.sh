# Sourced by the end-to-end tests. A plain build has not made what the packaging scripts make (the
# Windows savers and installers, the Debian package), and a machine may lack a tool a test runs: such
# a test skips (exit 77) and says what makes the file or that the tool is missing. Where everything
# is meant to be there (VORLA_REQUIRE_ARTIFACTS=1, which scripts/test.sh sets after
# scripts/package.sh, having installed the test group of scripts/packages.txt), a missing artifact
# or tool fails the test instead.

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

# need_tools <test name> <program...>: each program must be installed (the test group of
# scripts/packages.txt has them all).
need_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        if [ "${VORLA_REQUIRE_ARTIFACTS:-0}" = 1 ]; then
            echo "FAIL: $tool is not installed (scripts/install-deps.sh test installs it)"
            exit 1
        fi
        echo "$name: $tool is not installed: skipped"
        exit 77
    done
}
