#!/usr/bin/env bash
# vorla-render reads the settings file as the saver does: one it cannot read (over the size bound,
# a directory in its place, a file in its directory's place) gives the default settings and one
# line on stderr naming it and why, and the picture is the one --defaults gives; a relative
# VORLA_CONFIG_DIR is refused with exit status 2.
set -u
render=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
run=(--size 96x64 --start-tick 11 --ms-per-timer 10 --timers 40)

VORLA_CONFIG_DIR="$dir/none" "$render" "${run[@]}" --defaults --out "$dir/defaults.ppm" ||
    fail "the --defaults render failed"

# $1: label, $2: text the line must hold; the settings directory is $dir/config.
expect_defaults() {
    VORLA_CONFIG_DIR="$dir/config" "$render" "${run[@]}" --out "$dir/out.ppm" 2>"$dir/err"
    local rc=$?
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$1: want one line on stderr, got: $(cat "$dir/err")"
    grep -q "^vorla-render: .*$2.*; using the default settings$" "$dir/err" ||
        fail "$1: the line does not say '$2': $(cat "$dir/err")"
    cmp -s "$dir/out.ppm" "$dir/defaults.ppm" || fail "$1: not the picture of the default settings"
    echo "$1: $(cat "$dir/err")"
}

mkdir -p "$dir/config"
{
    printf '[Screen Saver.Vorla]\nType=1\nDensity=90\n'
    head -c $((9 << 20)) /dev/zero | tr '\0' ';'
} >"$dir/config/control.ini"
expect_defaults "a file over the size bound" "control.ini is larger than 8 MiB"
rm "$dir/config/control.ini"
mkdir "$dir/config/control.ini"
expect_defaults "a directory in the file's place" "control.ini cannot be read"
rm -r "$dir/config"
echo "not a directory" >"$dir/config"
expect_defaults "a file in the settings directory's place" "config/control.ini cannot be read: Not a directory"

(cd "$dir" && VORLA_CONFIG_DIR=config "$render" "${run[@]}" --out out.ppm) 2>"$dir/err"
rc=$?
[ "$rc" -eq 2 ] || fail "relative VORLA_CONFIG_DIR: exit status $rc"
grep -qx 'vorla-render: VORLA_CONFIG_DIR must be an absolute path, not "config"' "$dir/err" ||
    fail "relative VORLA_CONFIG_DIR: $(cat "$dir/err")"
echo "vorla-render: the settings file as the saver reads it"
