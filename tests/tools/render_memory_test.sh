#!/usr/bin/env bash
# vorla-render under a memory limit: a render that does not fit ends with exit status 2 and one line
# naming what did not fit and its size, never the allocator's bare "std::bad_alloc"; nothing is
# written. A build whose start-up needs more address space than the limit (a sanitizer's) skips.
set -u
render=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
limit_kib=300000
export VORLA_CONFIG_DIR="$dir/config"
run=(--start-tick 1 --ms-per-timer 10 --timers 1 --defaults)

(ulimit -v "$limit_kib" && "$render" --size 8x8 "${run[@]}" --out "$dir/small.ppm") 2>/dev/null ||
    { echo "SKIP: vorla-render cannot start under a ${limit_kib} KiB address space"; exit 77; }

# Each case: the arguments, then the line expected on stderr.
cases=(
    "--size 16384x16384 --display truecolor --out $dir/o.ppm"
    "vorla-render: not enough memory for the 16384x16384 display (1024 MiB)"
    "--size 16384x16384 --out $dir/o.ppm"
    "vorla-render: not enough memory for the 16384x16384 picture (768 MiB)"
    "--size 12000x12000 --dump-indices $dir/o.idx --out $dir/o.png"
    "vorla-render: not enough memory for the 12000x12000 picture (412 MiB)"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    args=${cases[i]} want=${cases[i + 1]}
    # shellcheck disable=SC2086 # the arguments are words
    (ulimit -v "$limit_kib" && exec "$render" $args "${run[@]}") >/dev/null 2>"$dir/err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "$args: exit status $rc, not 2: $(cat "$dir/err")"
    [ "$(cat "$dir/err")" = "$want" ] || fail "$args: said '$(cat "$dir/err")', not '$want'"
    ls -A "$dir" | grep -q 'o\.' && fail "$args: an output or its temporary file was left: $(ls -A "$dir")"
    echo "$args: $want"
done
echo "vorla-render: every render that does not fit names its size"
