# Sourced by the presenter benchmarks: build_tree prints the build tree the program $VORLA came from
# (the nearest folder above it with a CMakeCache.txt), where the benchmarks' helper programs are;
# nothing when there is none.
build_tree() {
    local dir
    dir=$(cd "$(dirname "$VORLA")" 2>/dev/null && pwd) || return 0
    while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    [ "$dir" = / ] || echo "$dir"
}
