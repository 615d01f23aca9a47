#!/usr/bin/env bash
# Checks that the layers point one way. Usage: check_layers.sh <layers.txt> <src dir> <nm>
# layers.txt has one line per target: its name, its archive ("-" for an interface target) and the
# targets it links.
set -euo pipefail
table=$1 src=$2 nm=${3:-}
if [ -z "$nm" ] || ! command -v "$nm" >/dev/null; then
    echo "SKIP: no nm to read the libraries' symbols"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# ---- links: every symbol a library needs from another library comes from one it links ----
declare -A archive links
while read -r name path rest; do
    archive[$name]=$path
    links[$name]=$rest
done <"$table"

closure() { # closure <target>: the targets it links, directly or through others
    local -A seen=()
    local stack=("$1") t d
    while [ ${#stack[@]} -gt 0 ]; do
        t=${stack[-1]}
        unset 'stack[-1]'
        for d in ${links[$t]:-}; do
            if [ -z "${seen[$d]:-}" ]; then
                seen[$d]=1
                stack+=("$d")
            fi
        done
    done
    printf '%s\n' "${!seen[@]}"
}

for lib in "${!archive[@]}"; do
    [ "${archive[$lib]}" = - ] && continue
    # Strong definitions only: inline functions and templates are defined (weakly) wherever used.
    "$nm" -g --defined-only "${archive[$lib]}" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' |
        sort -u >"$tmp/$lib.defined"
    "$nm" -g --undefined-only "${archive[$lib]}" | awk 'NF == 2 && $1 == "U" { print $2 }' | sort -u >"$tmp/$lib.needed"
done
for lib in "${!archive[@]}"; do
    [ "${archive[$lib]}" = - ] && continue
    reachable=" $(closure "$lib" | tr '\n' ' ') "
    for other in "${!archive[@]}"; do
        [ "$other" = "$lib" ] || [ "${archive[$other]}" = - ] && continue
        case "$reachable" in *" $other "*) continue ;; esac
        # Symbols that lib needs, does not define itself, and finds only in a library it does not link.
        missing=$(comm -12 "$tmp/$lib.needed" "$tmp/$other.defined" | comm -23 - "$tmp/$lib.defined" | head -3)
        [ -n "$missing" ] && fail "$lib uses $other without linking it: $(echo "$missing" | c++filt | tr '\n' ' ')"
    done
done

# ---- includes: no folder includes a header of a layer above it ----
# refuse <files> <prefixes...>: none of the files includes a header that starts with one of the
# prefixes; a prefix written !header allows that one header.
refuse() {
    local files=$1 file header p
    shift
    for file in $files; do
        [ -f "$file" ] || continue
        while IFS= read -r header; do
            for p in "$@"; do
                [ "$p" = "!$header" ] && continue 2
            done
            for p in "$@"; do
                case "$p" in !*) continue ;; esac
                case "$header" in "$p"*) fail "${file#"$src"/} includes $header" ;; esac
            done
        done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    done
}
sources() { # sources <folder>: its C++ files, recursively
    find "$src/$1" -name '*.cpp' -o -name '*.h' | sort
}
core=(saver/ pattern/ palette/ config/)
refuse "$(sources base)" platform/ resources/ "${core[@]}" loop/
refuse "$(sources platform)" "${core[@]}" loop/
refuse "$(sources resources)" "${core[@]}" loop/
# The saver loop lies above the platform and the core, below every host and tool.
refuse "$(sources loop)" host/ tools/
# The Wayland host stands beside the SDL one, on the loop and the presentation library alone.
refuse "$(sources host/wayland)" host/sdl/ host/fltk/ host/x11/ tools/
refuse "$(sources palette)" pattern/ config/ saver/screen_saver_proc.h
refuse "$(sources pattern)" config/ saver/screen_saver_proc.h
refuse "$(sources config)" pattern/ palette/ saver/screen_saver_proc.h
# The saver shell's state (all of saver/ but the window procedure's files) lies below the palette
# and the pattern generator; it fills ImageParams, whose header is plain data.
refuse "$(sources saver | grep -v -e /screen_saver_proc\. -e /register_dialog_classes\.)" \
    '!pattern/image_params.h' pattern/ palette/ config/ saver/screen_saver_proc.h

if [ "$failures" -gt 0 ]; then
    echo "layers: $failures dependencies point the wrong way"
    exit 1
fi
echo "layers: every dependency points down"
