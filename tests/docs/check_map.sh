#!/usr/bin/env bash
# Every file and folder that a map of the code names in backticks (src/..., tests/..., web/...) is in
# the tree, so the map cannot drift from the territory unnoticed. `a/{b,c}.h` names a/b.h and a/c.h.
# Usage: check_map.sh <source root> <document>...
set -euo pipefail
root=$1
shift
failures=0
for doc in "$@"; do
    while IFS= read -r name; do
        # One level of braces, as the maps write a folder's several files.
        if [[ $name =~ ^(.*)\{([^}]*)\}(.*)$ ]]; then
            IFS=, read -ra parts <<<"${BASH_REMATCH[2]}"
            paths=()
            for part in "${parts[@]}"; do paths+=("${BASH_REMATCH[1]}$part${BASH_REMATCH[3]}"); done
        else
            paths=("$name")
        fi
        for path in "${paths[@]}"; do
            if [ ! -e "$root/$path" ]; then
                echo "FAIL: $(basename "$doc") names $path, which is not in the tree"
                failures=$((failures + 1))
            fi
        done
    done < <(grep -o '`\(src\|tests\|web\|bench\|fuzz\|packaging\|scripts\|docs\|cmake\)/[^` ]*`' "$doc" | tr -d '`' |
        sed 's/[:,.]$//' | grep -v "<" | sort -u)
done
[ "$failures" -eq 0 ] && echo "every file the maps name is in the tree"
exit $((failures > 0))
