#!/usr/bin/env bash
# Checks that the layers point one way, for every target the build makes from src/.
# Usage: check_layers.sh <layers.txt> <project dir> <nm>
# layers.txt (written by the build, see CMakeLists.txt) has one line per target, its fields separated by '|': its
# name, type, directory, archive ("-" when it has none), the names it links and its sources.
#
# 1. The link graph has no cycle.
# 2. Every symbol a library needs from another library comes from one it links, directly or through
#    others, never from one that only a static archive's link order would supply.
# 3. Every file under src/ includes only headers of its own target or of a target it links. A
#    header belongs to the target that lists it or builds its source (x.h to x.cpp, or to the folder
#    x/ beside it), else to the one target that builds the sources of its folder, else to the lowest
#    of the targets defined in its folder or the nearest folder above it that has any (the one all
#    the others link). Folders whose sources this build does not make (another system's host) are
#    not checked.
set -euo pipefail
table=$1 root=$2 nm=${3:-}
src=$root/src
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

# ---- the table ----
declare -A type dir archive rawlinks links owner dir_owners subtree_owners header_target
targets=()
while IFS='|' read -r name ttype tdir tarchive tlinks tsources; do
    [ -n "$name" ] || continue
    targets+=("$name")
    type[$name]=$ttype
    dir[$name]=$tdir
    archive[$name]=$tarchive
    rawlinks[$name]=$tlinks
    # A header-only target that names its headers owns those and nothing else of its folder.
    [ "$ttype" = INTERFACE_LIBRARY ] && [ -n "$tsources" ] && header_target[$name]=1
    for s in $tsources; do
        case "$s" in /*) ;; *) s=$tdir/$s ;; esac
        case "$s" in "$src"/*) ;; *) continue ;; esac
        if [ -n "${owner[$s]:-}" ] && [ "${owner[$s]}" != "$name" ]; then
            fail "${s#"$src"/} is built by both ${owner[$s]} and $name"
            continue
        fi
        owner[$s]=$name
    done
done <"$table"
[ ${#targets[@]} -gt 0 ] || { echo "FAIL: the layers table $table lists no target"; exit 1; }

# Only the names of the table's targets count as links (not system libraries or flags).
for t in "${targets[@]}"; do
    kept=""
    for l in ${rawlinks[$t]}; do
        [ -n "${type[$l]:-}" ] && kept="$kept $l"
    done
    links[$t]=$kept
done

# Who builds what: the owners of the compiled files directly in each folder, and of all below it (a
# header that a target lists belongs to it alone and says nothing of its folder).
add_owner() { # add_owner <array name> <key> <target>
    local -n map=$1
    case " ${map[$2]:-} " in *" $3 "*) ;; *) map[$2]="${map[$2]:-} $3" ;; esac
}
for f in "${!owner[@]}"; do
    case "$f" in *.cpp | *.cc | *.c) ;; *) continue ;; esac
    d=${f%/*}
    add_owner dir_owners "$d" "${owner[$f]}"
    while [ "$d" != "$src" ] && [ "${#d}" -gt "${#src}" ]; do
        add_owner subtree_owners "$d" "${owner[$f]}"
        d=${d%/*}
    done
done

# The targets each one links, directly or through others, as " a b c ".
declare -A reach
for start in "${targets[@]}"; do
    declare -A seen=()
    stack=("$start")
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
    reach[$start]=" ${!seen[*]} "
    unset seen
done
links_to() { # links_to <a> <b>: a links b, directly or through others
    case "${reach[$1]}" in *" $2 "*) return 0 ;; esac
    return 1
}

# ---- 1. no cycle ----
for t in "${targets[@]}"; do
    if links_to "$t" "$t"; then fail "$t links itself, through${reach[$t]}"; fi
done

# ---- 2. symbols ----
libraries=()
for t in "${targets[@]}"; do
    [ "${archive[$t]}" = - ] && continue
    [ -f "${archive[$t]}" ] || { fail "${archive[$t]} (of $t) is not built"; continue; }
    libraries+=("$t")
    # Strong definitions only: inline functions and templates are defined (weakly) wherever used.
    "$nm" -g --defined-only "${archive[$t]}" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' |
        sort -u >"$tmp/$t.defined"
    "$nm" -g --undefined-only "${archive[$t]}" | awk 'NF == 2 && $1 == "U" { print $2 }' | sort -u >"$tmp/$t.needed"
done
for lib in "${libraries[@]}"; do
    for other in "${libraries[@]}"; do
        [ "$other" = "$lib" ] && continue
        links_to "$lib" "$other" && continue
        # Symbols that lib needs, does not define itself, and finds only in a library it does not link.
        missing=$(comm -12 "$tmp/$lib.needed" "$tmp/$other.defined" | comm -23 - "$tmp/$lib.defined" | head -3)
        [ -n "$missing" ] && fail "$lib uses $other without linking it: $(echo "$missing" | c++filt | tr '\n' ' ')"
    done
done

# ---- 3. includes ----
lowest() { # lowest <targets...>: sets LOWEST to the one that all the others link, or to nothing
    local c o
    LOWEST=""
    for c in "$@"; do
        for o in "$@"; do
            [ "$o" = "$c" ] || links_to "$o" "$c" || continue 2
        done
        LOWEST=$c
        return
    done
}
unbuilt() { # unbuilt <folder>: it holds sources, none of which this build makes
    local f
    [ -z "${dir_owners[$1]:-}" ] || return 1
    for f in "$1"/*.cpp "$1"/*.c; do [ -f "$f" ] && return 0; done
    return 1
}
declare -A owner_cache
owner_of() { # owner_of <file>: sets OWNER to its target, or to nothing when this build does not make it
    local f=$1 stem=${1%.*} d=${1%/*} ext candidates t
    if [ -n "${owner_cache[$f]+set}" ]; then
        OWNER=${owner_cache[$f]}
        return
    fi
    local found=${owner[$f]:-}
    for ext in cpp cc c; do
        [ -z "$found" ] && found=${owner[$stem.$ext]:-}
    done
    if [ -z "$found" ] && [ -d "$stem" ]; then
        read -ra candidates <<<"${subtree_owners[$stem]:-}"
        [ ${#candidates[@]} -eq 1 ] && found=${candidates[0]}
    fi
    if [ -z "$found" ] && ! unbuilt "$d"; then
        read -ra candidates <<<"${dir_owners[$d]:-}"
        # No sources here: the targets of this folder, or of the nearest folder above it.
        while [ ${#candidates[@]} -eq 0 ]; do
            for t in "${targets[@]}"; do
                [ "${dir[$t]}" = "$d" ] && [ -z "${header_target[$t]:-}" ] && candidates+=("$t")
            done
            [ "$d" = "$root" ] || [ "${#d}" -le "${#root}" ] && break
            d=${d%/*}
        done
        if [ ${#candidates[@]} -gt 0 ]; then
            lowest "${candidates[@]}"
            found=$LOWEST
        fi
    fi
    owner_cache[$f]=$found
    OWNER=$found
}

checked=0 skipped=0
while IFS= read -r file; do
    owner_of "$file"
    mine=$OWNER
    if [ -z "$mine" ]; then
        skipped=$((skipped + 1))
        continue
    fi
    checked=$((checked + 1))
    while IFS= read -r header; do
        if [ -f "$src/$header" ]; then
            path=$src/$header
        elif [ -f "${file%/*}/$header" ]; then
            path=${file%/*}/$header
        else
            path=$src/$header # made by the build (a generated header): its folder tells its target
        fi
        owner_of "$path"
        theirs=$OWNER
        if [ -z "$theirs" ]; then
            fail "${file#"$src"/} ($mine) includes $header, which no target of this build owns"
        elif [ "$theirs" != "$mine" ] && ! links_to "$mine" "$theirs"; then
            fail "${file#"$src"/} ($mine) includes $header of $theirs, which $mine does not link"
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.c' -o -name '*.h' | sort)

echo "layers: ${#targets[@]} targets (${#libraries[@]} libraries with archives), $checked files checked," \
    "$skipped in folders this build does not make"
if [ "$failures" -gt 0 ]; then
    echo "layers: $failures dependencies point the wrong way"
    exit 1
fi
echo "layers: every dependency points down"
