# Sourced by the cross builds: builds a program for this machine (a generator the cross build runs)
# when it is missing or older than any file it is compiled from, its sources or the project headers
# they include, as the compiler lists them.
# host_tool <program> <source.cpp...>
host_tool() {
    local program=$1 file
    shift
    local compiler=${CXX:-c++}
    if [ -x "$program" ]; then
        local stale=""
        # -MM lists the sources and every header of the project they include, not the system's.
        for file in $("$compiler" -std=c++20 -Isrc -MM "$@" | sed -e 's/^[^:]*://' -e 's/\\$//'); do
            [ "$file" -nt "$program" ] && stale=1 && break
        done
        [ -n "$stale" ] || return 0
    fi
    "$compiler" -std=c++20 -O1 -Isrc "$@" -o "$program"
}
