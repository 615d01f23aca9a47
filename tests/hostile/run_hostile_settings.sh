#!/usr/bin/env bash
# Starts the saver (vorla-render, a few thousand timer messages) on every hostile settings file of
# the corpus and on a file with megabyte lines made here: none may crash, hang or allocate without
# bound. Under strace (when it is installed) every file the run touches is checked too: nothing but
# the settings file, the output image and what the system loader and the sanitizer runtime read.
# Usage: run_hostile_settings.sh <vorla-render> <corpus dir>
set -euo pipefail
render=$1
corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
    printf '[Screen Saver.Vorla]\nNumPts='
    head -c 1048576 /dev/zero | tr '\0' 9
    printf '\nDensity='
    head -c 1048576 /dev/zero | tr '\0' A
    printf '\nType=3\nSAVED_0='
    head -c 1048576 /dev/zero | tr '\0' '['
    printf '\n'
} >"$work/megabyte_line.ini"

tracer=()
if command -v strace >/dev/null 2>&1 && strace -f -qq -o /dev/null true 2>/dev/null; then
    tracer=(strace -f -qq -e trace=%file -o "$work/trace")
else
    echo "strace cannot run here: file accesses are not checked" >&2
fi
measure=()
if [ -x /usr/bin/time ]; then measure=(/usr/bin/time -f '%M' -o "$work/rss"); fi

# Paths a run may name: the loader's and the runtime's reads, the settings directory, the output.
allowed_path() {
    case "$1" in
    "" | /etc/ld.so.* | /lib/* | /lib64/* | /usr/lib/* | /usr/lib64/* | /proc/* | /sys/* | /dev/*) return 0 ;;
    "$render" | "$(readlink -f "$render")") return 0 ;;
    "$dir" | "$dir"/control.ini | "$dir"/.control.ini.??????) return 0 ;;
    "$work/out.ppm" | "$work"/.out.ppm.??????) return 0 ;; # the output and its temporary file
    esac
    return 1
}

survived=0
total=0
for file in "$corpus"/*.ini "$work/megabyte_line.ini"; do
    total=$((total + 1))
    name=$(basename "$file")
    dir="$work/cfg-$total"
    mkdir -p "$dir"
    cp "$file" "$dir/control.ini"
    rm -f "$work/trace" "$work/rss"
    run=("$render" --size 64x48 --start-tick 4000 --ms-per-timer 10 --timers 3000 --out "$work/out.ppm")
    if ! VORLA_CONFIG_DIR="$dir" timeout 300 "${measure[@]}" "${run[@]}"; then
        echo "FAILED: $name: vorla-render did not finish cleanly" >&2
        continue
    fi
    # Traced once more, without the leak checker, which cannot run under ptrace.
    if [ ${#tracer[@]} -gt 0 ] &&
        ! VORLA_CONFIG_DIR="$dir" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
            timeout 300 "${tracer[@]}" "${run[@]}"; then
        echo "FAILED: $name: vorla-render did not finish cleanly under strace" >&2
        continue
    fi
    if [ -f "$work/rss" ] && [ "$(tail -n 1 "$work/rss")" -gt 1000000 ]; then
        echo "FAILED: $name: peak memory $(tail -n 1 "$work/rss") kB" >&2
        continue
    fi
    foreign=0
    if [ -f "$work/trace" ]; then
        # The first quoted argument of every file call (the path), from calls that name one.
        while IFS= read -r path; do
            if ! allowed_path "$path"; then
                echo "FAILED: $name: the run touched $path" >&2
                foreign=1
            fi
        done < <(sed -n 's/^[0-9]* *[a-z0-9_]*([^"]*"\([^"]*\)".*/\1/p' "$work/trace" | sort -u)
    fi
    [ "$foreign" -eq 0 ] || continue
    if cmp -s "$file" "$dir/control.ini"; then
        survived=$((survived + 1))
    else
        echo "FAILED: $name: the saver changed its settings file" >&2
    fi
done
checked=no
[ ${#tracer[@]} -gt 0 ] && checked=yes
echo "hostile settings files: $survived of $total survived (file accesses checked: $checked)"
[ "$survived" -eq "$total" ]
