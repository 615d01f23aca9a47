#!/usr/bin/env bash
# The pictures of the 32-bit Windows build: vorla-render.exe, cross-built for i686 with the 32-bit
# saver's compiler and float flags (-msse2 -mfpmath=sse), run under 32-bit Wine on a table of cases,
# gives the same colour values, animated palette entries and PPM frames, byte for byte, as the Linux
# vorla-render, with the same messages and exit codes; asked for PNG or GIF it says in one line that
# it writes PPM and the raw dumps only.
#
# Usage: render_i686_test.sh <vorla-render> <vorla-render.exe>
# Exit code 0: all cases agree; 1: a case differs; 77: Wine with its 32-bit part is not installed.
set -uo pipefail
linux=$(realpath -m "$1") windows=$(realpath -m "$2")
. "$(dirname "$0")/../support/artifacts.sh"
need_tools render_i686 wine wineboot wineserver
need_condition render_i686 "this Wine runs no 32-bit programs (wine32 is not installed)" \
    test -e /usr/lib/wine/wine -o -e /usr/lib/i386-linux-gnu/wine/wine
if [ ! -f "$windows" ]; then
    need_tools render_i686 i686-w64-mingw32-g++-posix
    "$(dirname "$0")/../../scripts/build-windows.sh" render32 || exit 1
fi
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-render32.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINELOADER WINESERVER DISPLAY
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
echo "render_i686: preparing a 32-bit Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w

# The cases: every pattern type and effect, the timer step at its edges and past 32 bits, the tick
# wrapping, odd and tiny sizes, long runs, the true-colour display, --seconds, no timer at all, and
# out-of-range settings.
cases=()
for t in 0 1 2 3 4 5 6; do cases+=("--size 150x110 --start-tick 4242 --ms-per-timer 31 --timers 450 --set Type=$t"); done
for e in 0 1 2 3 4 5; do cases+=("--size 190x90 --start-tick 876543 --ms-per-timer 21 --timers 350 --set Effect=$e --set Type=2"); done
for m in 1 7 10 13 49 1000 4000000000; do cases+=("--size 80x60 --start-tick 4294966000 --ms-per-timer $m --timers 300"); done
for s in 1x1 3x3 17x5 64x1 1x64 333x7; do cases+=("--size $s --start-tick 99 --ms-per-timer 28 --timers 150"); done
cases+=("--size 300x200 --start-tick 2 --ms-per-timer 24 --timers 4000 --set NumPts=4 --set Density=70")
cases+=("--size 300x200 --start-tick 65000 --ms-per-timer 26 --timers 2500 --set Shifted=1 --set Tweak=1 --set Effect=3")
cases+=("--size 256x160 --start-tick 12 --ms-per-timer 35 --timers 2500 --display truecolor")
cases+=("--size 256x160 --start-tick 31313 --ms-per-timer 10 --timers 6000 --display truecolor --set Type=4 --set Effect=1")
cases+=("--size 120x90 --start-tick 777 --ms-per-timer 33 --seconds 25 --set Delay=2")
cases+=("--size 120x90 --start-tick 5 --ms-per-timer 33 --timers 0")
cases+=("--size 60x40 --start-tick 100 --ms-per-timer 9 --timers 120 --set NumPts=-3 --set Type=77 --set Effect=-2")

# run <program> <dir> <case>: the outputs, messages and exit code of one case in <dir>.
run() {
    local program=$1 dir=$2 truecolor=0
    mkdir -p "$dir"
    case " $3 " in *truecolor*) truecolor=1 ;; esac
    local dumps=(--dump-palette pal)
    [ "$truecolor" = 0 ] && dumps+=(--dump-indices idx)
    # shellcheck disable=SC2086
    (cd "$dir" && $program $3 --defaults --out frame.ppm "${dumps[@]}" >out 2>err; echo "exit $?" >>err)
    tr -d '\r' <"$dir/out" >"$dir/out.lf" && mv "$dir/out.lf" "$dir/out"
    tr -d '\r' <"$dir/err" >"$dir/err.lf" && mv "$dir/err.lf" "$dir/err"
}

i=0
for c in "${cases[@]}"; do
    i=$((i + 1))
    run "$linux" "$work/linux/$i" "$c"
    run "wine $windows" "$work/windows/$i" "$c"
    if diff -r "$work/linux/$i" "$work/windows/$i" >"$work/diff" 2>&1; then
        pass "case $i ($c): $(cd "$work/linux/$i" && ls | tr '\n' ' ')the same"
    else
        fail "case $i ($c) differs: $(head -c 300 "$work/diff")"
    fi
done
[ "$(ls "$work/linux"/*/frame.ppm | wc -l)" -ge $((${#cases[@]} - 1)) ] ||
    fail "the Linux renderer made too few frames: the table is broken"

# No libpng or giflib for mingw: --help offers neither, and asking for one gives one line, exit
# code 2 and no file.
help=$(wine "$windows" --help 2>&1 | tr -d '\r')
if grep -q -- '--out FILE.ppm' <<<"$help" && ! grep -qiE 'png|gif|--fps' <<<"$help"; then
    pass "--help offers PPM pictures and the raw dumps only"
else
    fail "--help offers what this build refuses: $(grep -iE 'png|gif|--fps' <<<"$help" | tr -s ' ' | tr '\n' '|')"
fi
for args in "--out picture.png --timers 5" "--gif film.gif --fps 10 --seconds 2"; do
    mkdir -p "$work/refuse"
    # shellcheck disable=SC2086
    message=$(cd "$work/refuse" && wine "$windows" --size 16x12 --start-tick 1 --ms-per-timer 30 --defaults $args 2>&1)
    rc=$?
    message=$(tr -d '\r' <<<"$message")
    if [ "$rc" = 2 ] && [ "$(wc -l <<<"$message")" = 1 ] && grep -q "PPM" <<<"$message" &&
        [ -z "$(ls -A "$work/refuse")" ]; then
        pass "'$args': one line, exit code 2, no file: $message"
    else
        fail "'$args': exit code $rc, files '$(ls -A "$work/refuse")', said: $message"
    fi
    rm -rf "$work/refuse"
done

if [ "$failures" -gt 0 ]; then
    echo "render_i686: $failures case(s) failed"
    exit 1
fi
echo "render_i686: all ${#cases[@]} cases agree byte for byte"
