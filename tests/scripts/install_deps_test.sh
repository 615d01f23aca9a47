#!/usr/bin/env bash
# scripts/install-deps.sh decides what is missing by dpkg's status of each package: a package whose
# files are in place (configured, triggers still pending or awaited, unpacked by a running apt)
# counts as installed, and with nothing missing apt-get is not run at all (so no dpkg lock is
# needed while another apt runs); in any other state it is installed. dpkg-query, apt-get and dpkg are
# stand-ins here that report the status asked for and record what they are asked to do.
#
# Usage: install_deps_test.sh <source tree>
# Exit code 0: all cases passed; 1: a case failed.
set -uo pipefail
tree=$(cd "$1" && pwd)
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-install-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
printf '%s' "$VORLA_STUB_STATUS"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$VORLA_STUB_LOG"
STUB
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
case "$1" in --print-architecture) echo amd64 ;; --print-foreign-architectures) echo i386 ;; esac
STUB
printf '#!/bin/sh\n"$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

# status of every package, and whether apt-get must be run
cases=(
    "install ok installed|no"
    "install ok triggers-pending|no"
    "install ok triggers-awaited|no"
    "install ok unpacked|no"
    "hold ok installed|no"
    "install ok half-installed|yes"
    "deinstall ok config-files|yes"
    "unknown ok not-installed|yes"
    "|yes"
)
for c in "${cases[@]}"; do
    status=${c%|*} want=${c#*|}
    : >"$work/log"
    VORLA_STUB_STATUS=$status VORLA_STUB_LOG=$work/log PATH="$work/bin:$PATH" \
        bash "$tree/scripts/install-deps.sh" test >"$work/out" 2>&1
    rc=$?
    ran=no
    grep -q '^apt-get install' "$work/log" && ran=yes
    if [ "$rc" = 0 ] && [ "$ran" = "$want" ]; then
        echo "PASS: status '$status': apt-get install run: $ran"
    else
        echo "FAIL: status '$status': exit code $rc, apt-get install run: $ran (want $want); $(head -c 300 "$work/out")"
        failures=$((failures + 1))
    fi
done
if [ "$failures" -gt 0 ]; then
    echo "install_deps: $failures case(s) failed"
    exit 1
fi
echo "install_deps: all ${#cases[@]} cases passed"
