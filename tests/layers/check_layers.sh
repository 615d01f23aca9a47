#!/usr/bin/env bash
# Checks that the layers point one way, for every target a build makes from src/.
# Usage: check_layers.sh <layers.txt> <project dir> <nm | ->
# layers.txt (written by the build, see cmake/layers_table.cmake) has one line per target, its fields
# separated by '|': its name, type, directory, archive ("-" when it has none), the names it links and
# its sources. With "-" for nm the build was configured, not built (another system's, see
# check_other_system.sh), and rule 2 is not checked.
#
# 1. The link graph has no cycle.
# 2. Every symbol a library needs from another library comes from one it links, directly or through
#    others, never from one that only a static archive's link order would supply.
# 3. Every file under src/ includes only headers of its own target or of a target it links. A
#    header belongs to the target that lists it or builds its source (x.h to x.cpp, or to the folder
#    x/ beside it), else to the one target that builds the sources of its folder, else to the lowest
#    of the targets defined in its folder or the nearest folder above it that has any (the one all
#    the others link). Folders whose sources this build does not make (another system's host), and
#    sources of a folder it makes that none of its targets builds (another system's file) and their
#    headers, are not checked: the build of that system checks them.
# 4. A system library's headers are included only in the folders that may use it, by a target that
#    links the library (see system_rules).
# 5. The core (settings/, saver/, pattern/, palette/, config/) has no #if, #ifdef, #ifndef or #elif but include
#    guards: it is the same code on every system.
set -euo pipefail
table=$1 root=$2 nm=${3:-}
src=$root/src
if [ "$nm" != - ] && { [ -z "$nm" ] || ! command -v "$nm" >/dev/null; }; then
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
            # Programs made of the same files with the same links (the page's four modules) are one.
            other=${owner[$s]}
            [ "$ttype" = EXECUTABLE ] && [ "${type[$other]}" = EXECUTABLE ] &&
                [ "${rawlinks[$other]}" = "$tlinks" ] && continue
            fail "${s#"$src"/} is built by both $other and $name"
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
    [ "$nm" = - ] && break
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
    case "$f" in
        *.cpp | *.cc | *.c)
            # A source none of this build's targets makes is another system's (output_file_win32.cpp).
            owner_cache[$f]=$found
            OWNER=$found
            return ;;
    esac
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

# The system libraries' headers (an extended regular expression on the name between < and >); the
# folders under src/ whose files may include them ("*": any); and what the including target must link
# (a regular expression on its link names, "=" first: itself, else itself or a target it links; "-":
# nothing, the system's own). The SDL host drives SDL's X11 window (sdl_x11.cpp) and its session
# reads that window's X display, so Xlib is also the SDL folder's. Windows' headers are the platform
# header's, the Windows saver's and the Windows output file's.
system_rules=(
    'SDL2?/.*|SDL[_a-z0-9]*\.h;*;=SDL2'
    'X11/.*|GL/glx\.h;host/x11 host/fltk host/sdl;X11'
    'wayland-.*\.h|EGL/.*|GLES2/.*|xkbcommon/.*;host/wayland;[Ww][Aa][Yy][Ll][Aa][Nn][Dd]'
    'FL/.*;host/fltk;fltk'
    'png\.h;tools;[Pp][Nn][Gg]'
    'gif_lib\.h;tools;[Gg][Ii][Ff]'
    'emscripten(/.*|\.h);host/web;-'
    'windows\.h|shellapi\.h|wtsapi32\.h|io\.h;platform host/win32 output;-'
)
links_of() { # links_of <target> [through]: sets LINKED to its link names, and with "through" also those of every target it links
    local t
    LINKED=" ${rawlinks[$1]:-} "
    [ "${2:-}" = through ] || return 0
    for t in ${reach[$1]}; do LINKED="$LINKED ${rawlinks[$t]:-} "; done
}
check_system_headers() { # check_system_headers <file> <its target>
    local file=$1 mine=$2 header rule pattern folders needs folder folder_list allowed where=${1%/*}
    where=${where#"$src"}
    where=${where#/}
    while IFS= read -r header; do
        for rule in "${system_rules[@]}"; do
            IFS=';' read -r pattern folders needs <<<"$rule"
            [[ "$header" =~ ^($pattern)$ ]] || continue
            allowed=""
            read -ra folder_list <<<"$folders"
            for folder in "${folder_list[@]}"; do
                [ "$folder" = "*" ] || [ "$folder" = "$where" ] && allowed=1
            done
            if [ -z "$allowed" ]; then
                fail "${file#"$src"/} ($mine) includes <$header>, which only $folders may"
            elif [ "$needs" != - ]; then
                if [ "${needs:0:1}" = = ]; then links_of "$mine"; needs=${needs:1}; else links_of "$mine" through; fi
                local name linked=""
                for name in $LINKED; do [[ "$name" =~ $needs ]] && linked=1; done
                [ -n "$linked" ] || fail "${file#"$src"/} ($mine) includes <$header> but does not link its library"
            fi
        done
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
}

checked=0 skipped=0
while IFS= read -r file; do
    owner_of "$file"
    mine=$OWNER
    # The header of a source this build does not make (image_writer.h in the page's build) is that
    # source's build's to check.
    stem=${file%.*}
    if [ "${file##*.}" = h ] && [ -f "$stem.cpp" ] && [ -z "${owner[$stem.cpp]:-}" ]; then mine=""; fi
    if [ -z "$mine" ]; then
        skipped=$((skipped + 1))
        continue
    fi
    checked=$((checked + 1))
    check_system_headers "$file" "$mine"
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

# ---- 5. no #if in the core ----
for folder in settings saver pattern palette config; do
    [ -d "$src/$folder" ] || continue
    while IFS= read -r file; do
        # A #ifndef whose next line defines its name is an include guard.
        awk -v name="${file#"$src"/}" '
            pending != "" { if (!($1 == "#define" && $2 == pending)) print name ":" pendingLine ": " pendingText; pending = "" }
            /^[ \t]*#[ \t]*ifndef[ \t]/ { pending = $2; pendingLine = NR; pendingText = $0; next }
            /^[ \t]*#[ \t]*(if|ifdef|elif)([ \t(]|$)/ { print name ":" NR ": " $0 }
        ' "$file" >"$tmp/conditions"
        while IFS= read -r line; do
            fail "$line: the core is the same on every system, without #if"
        done <"$tmp/conditions"
    done < <(find "$src/$folder" -name '*.cpp' -o -name '*.h' | sort)
done

echo "layers: ${#targets[@]} targets (${#libraries[@]} libraries with archives), $checked files checked," \
    "$skipped left to the builds that make them"
if [ "$failures" -gt 0 ]; then
    echo "layers: $failures dependencies point the wrong way"
    exit 1
fi
echo "layers: every dependency points down"
