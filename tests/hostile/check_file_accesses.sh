#!/usr/bin/env bash
# Runs a command under strace and fails when it names any file outside the allowed places: the
# system loader's and the sanitizer runtime's reads, and the directories given.
# Usage: check_file_accesses.sh <allowed path pattern>... -- <command> [arguments]
# A pattern is a shell pattern ('*' matches across '/'); a name relative to a directory descriptor
# is checked as the full path strace shows for that descriptor, one relative to no descriptor as a
# path below the working directory. "@TMP@" in a pattern stands for the temporary directory
# ($TMPDIR, else /tmp), where the programs' own scratch directories live.
# Exits with 77 (a skip) where strace is missing or cannot trace.
set -euo pipefail
tmp=${TMPDIR:-/tmp}
tmp=${tmp%/}
allowed=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    allowed+=("${1//@TMP@/$tmp}")
    shift
done
shift
if ! command -v strace >/dev/null 2>&1 || ! strace -f -qq -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace cannot trace here, so no file access can be checked"
    exit 77
fi
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
# The leak checker cannot run under ptrace; the command's own tests run it elsewhere.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -y -e trace=%file -o "$trace" "$@"
program=$(readlink -f "$(command -v "$1")")

foreign=0
while IFS= read -r path; do
    case "$path" in
    "" | /etc/ld.so.* | /lib/* | /lib64/* | /usr/lib/* | /usr/lib64/* | /proc/* | /sys/* | /dev/*) continue ;;
    "$program" | "$1" | "$PWD/$1") continue ;;
    esac
    ok=0
    for pattern in "${allowed[@]}"; do
        # shellcheck disable=SC2254
        case "$path" in $pattern) ok=1 ;; esac
    done
    if [ "$ok" -eq 0 ]; then
        echo "FAILED: $path was named" >&2
        foreign=1
    fi
done < <(awk -v cwd="$PWD" '
    /^[0-9]+ +getcwd\(/ { next }
    {
        # call(<fd or AT_FDCWD><dir>, "name", ...) or call("path", ...)
        if (match($0, /\([0-9A-Z_]+<[^>]*>, "[^"]*"/)) {
            arg = substr($0, RSTART + 1, RLENGTH - 1)
            dir = arg; sub(/^[0-9A-Z_]+</, "", dir); sub(/>, ".*$/, "", dir)
            name = arg; sub(/^[^"]*"/, "", name); sub(/"$/, "", name)
            path = substr(name, 1, 1) == "/" ? name : (name == "" ? dir : dir "/" name)
        } else if (match($0, /\([^"]*"[^"]*"/)) {
            arg = substr($0, RSTART, RLENGTH)
            name = arg; sub(/^[^"]*"/, "", name); sub(/"$/, "", name)
            path = (name == "" || substr(name, 1, 1) == "/") ? name : cwd "/" name
        } else next
        # a descriptor of a pipe or a socket is no file
        if (path == "" || substr(path, 1, 1) == "/") print path
    }' "$trace" | sort -u)
[ "$foreign" -eq 0 ] && echo "file accesses: only the allowed places"
exit $foreign
