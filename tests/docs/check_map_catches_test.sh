#!/usr/bin/env bash
# check_map.sh fails on each kind of drift it is there for, and passes a document that names only
# what exists: a table of one-line documents, each with the failure it must give.
# Usage: check_map_catches_test.sh <source root> <vorla> <vorla-render> <build dir>
set -euo pipefail
root=$1 vorla=$2 render=$3 tests_dir=$4
check=$(dirname "$0")/check_map.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# document text | what the check must say (empty: it must pass)
cases=(
    'Run `vorla -s --effect smooth`, `vorla-render --size 8x8 --defaults`, `--stats` and `scripts/run.sh --web`.|'
    "In sway: \`exec swayidle -w timeout 300 'vorla -s' timeout 600 'swaylock -f'\`.|"
    'The test `map_names_files_in_the_tree`; see [the map](architecture.md) and `src/base/{wrap_math,ticks}.h`.|'
    'Run `vorla -s --efect smooth`.|gives vorla --efect, which its --help does not list'
    'A span over two lines: `vorla -s\n--efect smooth`.|gives vorla --efect, which its --help does not list'
    'Run `vorla-render --outt a.png`.|gives vorla-render --outt, which its --help does not list'
    'Give `--statz`.|names the flag --statz, which neither program'
    'Run `scripts/run.sh --bogus`.|gives run.sh --bogus'
    'Run `scripts/nothere.sh --x`.|names scripts/nothere.sh, which is not in the tree'
    'Read `src/base/{wrap_math,nothere}.h`.|names src/base/nothere.h, which is not in the tree'
    'Run `build/release/tests/soak/soak_testz`.|which tests/soak/CMakeLists.txt does not make'
    'Run `bench/palette/palette_bench`, made in its folder.|'
    'Run `bench/palette/palette_benchz`.|names bench/palette/palette_benchz, which is not in the tree'
    'See [this](nothere.md).|links to nothere.md, which is not there'
    'The test `no_such_test` holds it.|cites the test no_such_test'
    'Tested by `map_names_files_in_the_tree` and `nope_nope`.|cites the test nope_nope'
    'Tested by `Nosuchsuite.*`.|cites the test Nosuchsuite.*'
)
mkdir "$work/docs"
cp "$root/docs/architecture.md" "$work/docs/"
for entry in "${cases[@]}"; do
    text=${entry%|*}
    expected=${entry##*|}
    printf '%b\n' "$text" >"$work/docs/case.md"
    status=0
    bash "$check" "$root" --vorla "$vorla" --render "$render" --tests "$tests_dir" "$work/docs/case.md" \
        >"$work/out" 2>&1 || status=$?
    if [ -z "$expected" ]; then
        [ "$status" = 0 ] || { echo "FAIL: '$text' was refused: $(cat "$work/out")"; failures=$((failures + 1)); }
    elif [ "$status" = 0 ] || ! grep -qF -- "$expected" "$work/out"; then
        echo "FAIL: '$text' did not give '$expected' (status $status): $(cat "$work/out")"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "the map check caught every drift of the table and passed the good documents"
exit $((failures > 0))
