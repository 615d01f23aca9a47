#!/bin/sh
# vorla-render gives byte-identical outputs for the same command, and exits with 2 on bad input.
set -u
render="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

common="--size 160x120 --start-tick 123456 --ms-per-timer 10 --timers 60 --defaults"
for run in 1 2; do
    "$render" $common --out "$dir/a$run.png" --dump-indices "$dir/i$run.bin" --dump-palette "$dir/p$run.bin" ||
        fail "render $run exited with $?"
    "$render" $common --set type=3 --set Delay=0 --out "$dir/b$run.ppm" || fail "ppm render $run"
    "$render" --size 96x64 --start-tick 99 --ms-per-timer 10 --seconds 1 --fps 10 --defaults \
        --gif "$dir/g$run.gif" || fail "gif render $run"
done
for f in a.png i.bin p.bin b.ppm g.gif; do
    base=${f%.*}; ext=${f#*.}
    cmp -s "$dir/${base}1.$ext" "$dir/${base}2.$ext" || fail "$f differs between two runs"
done
[ "$(wc -c < "$dir/i1.bin")" -eq $((160 * 120)) ] || fail "index dump size"
[ "$(wc -c < "$dir/p1.bin")" -eq 705 ] || fail "palette dump size"
printf 'P6\n160 120\n255\n' > "$dir/header"
head -c 15 "$dir/b1.ppm" | cmp -s - "$dir/header" || fail "PPM header"
[ "$(wc -c < "$dir/b1.ppm")" -eq $((15 + 160 * 120 * 3)) ] || fail "PPM size"
# The same command with other settings: a picture of the same form, other bytes.
"$render" $common --out "$dir/c.ppm" || fail "ppm render with the defaults"
head -c 15 "$dir/c.ppm" | cmp -s - "$dir/header" || fail "PPM header with the defaults"
cmp -s "$dir/b1.ppm" "$dir/c.ppm" && fail "different settings gave the same output"
printf '\211PNG\r\n\032\n' > "$dir/png-signature"
head -c 8 "$dir/a1.png" | cmp -s - "$dir/png-signature" || fail "PNG signature"
head -c 6 "$dir/g1.gif" | grep -q GIF89a || fail "GIF header"

# The colour values: a finished 160 x 120 image (60 messages = 300 steps), the last column never drawn.
byte() { od -An -tu1 -j"$2" -N1 "$1" | tr -d ' '; }
[ "$(byte "$dir/i1.bin" 159)" -eq 255 ] || fail "last column of the index dump is not 255"
[ "$(byte "$dir/i1.bin" 0)" -lt 235 ] || fail "pixel 0 of the index dump is no colour value"
[ "$(byte "$dir/i1.bin" $((119 * 160)))" -eq "$(byte "$dir/i1.bin" 0)" ] || fail "bottom row is not row 0"

# The user's settings are read unless --defaults; --set never writes the file.
config="$VORLA_CONFIG_DIR"
mkdir -p "$config"
printf '[Screen Saver.Vorla]\nNumPts=3\nType=2\n' > "$config/control.ini"
cp "$config/control.ini" "$dir/ini-before"
"$render" ${common% --defaults} --out "$dir/user.png" --set Density=40 || fail "render with the user's settings"
cmp -s "$config/control.ini" "$dir/ini-before" || fail "--set wrote the settings file"
"$render" $common --out "$dir/def.png" || fail "render with --defaults and a settings file"
rm -f "$config/control.ini"
cmp -s "$dir/def.png" "$dir/a1.png" || fail "--defaults read the settings file"
cmp -s "$dir/user.png" "$dir/a1.png" && fail "the user's settings were not read"
"$render" ${common% --defaults} --out "$dir/nofile.png" || fail "render without a settings file"
cmp -s "$dir/nofile.png" "$dir/a1.png" || fail "no settings file differs from --defaults"

expect2() {
    "$render" "$@" >/dev/null 2>"$dir/err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "exit $rc (want 2) for: $*"
    [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "want one line on stderr for: $*"
}
ok="--start-tick 1 --ms-per-timer 10 --timers 1 --out $dir/x.png"
expect2 --size 0x10 $ok
expect2 --size 640 $ok
expect2 --size 99999x10 $ok
expect2 --size 64x48 $ok --set Colour=3
expect2 --size 64x48 $ok --set NumPts=three
expect2 --size 64x48 $ok --set NumPts
expect2 --size 64x48 --start-tick 1 --ms-per-timer 10 --timers 1 --out "$dir/missing/x.png"
expect2 --size 64x48 --start-tick 1 --ms-per-timer 10 --timers 1 --out "$dir/x.bmp"
expect2 --size 64x48 --ms-per-timer 10 --timers 1 --out "$dir/x.png"
expect2 --size 64x48 --start-tick 1 --ms-per-timer 10 --out "$dir/x.png"
expect2 --size 64x48 --start-tick 1 --ms-per-timer 0 --timers 1 --out "$dir/x.png"
expect2 --size 64x48 --start-tick 1 --ms-per-timer 10 --timers 1
expect2 --size 64x48 --start-tick 1 --ms-per-timer 10 --seconds 1 --gif "$dir/x.gif"
"$render" --help | grep -q usage || fail "--help"
echo "vorla-render: repeatable outputs, exit code 2 on bad input"
