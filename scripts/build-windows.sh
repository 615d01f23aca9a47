#!/usr/bin/env bash
# Cross-builds for Windows with mingw-w64: vorla.scr in build/win64 (x86-64) and build/win32 (i686),
# and vorla-render.exe in build/render32 (i686, the 32-bit saver's compiler and float flags, on the
# emulated platform).
# Usage: scripts/build-windows.sh [win64|win32|render32|all] [cmake args...]
# VORLA_BUILD_ROOT (default build) is where the build trees go.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/host-tool.sh
which=${1:-all}; shift || true
jobs=${VORLA_JOBS:-$(nproc 2>/dev/null || echo 2)} # VORLA_JOBS: how many compilers at once
root=${VORLA_BUILD_ROOT:-build}

build() { # build <dir> <toolchain> [cmake args...]
    local dir=$1 toolchain=$2
    shift 2
    cmake --no-warn-unused-cli -S . -B "$root/$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF -DVORLA_BUILD_HOSTS=OFF "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs" --target vorla_scr
    echo "build-windows: $root/$dir/src/host/win32/vorla.scr"
}

# vorla-render.exe: the resource tables are generated on this machine, by a generator built for it.
render() {
    local tools=$root/windows-tools
    mkdir -p "$tools"
    local generator=$tools/rc_to_tables
    host_tool "$generator" src/resources/rc_tables/rc_to_tables.cpp
    cmake --no-warn-unused-cli -S . -B "$root/render32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release \
        -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF -DVORLA_BUILD_HOSTS=OFF -DVORLA_WINDOWS_RENDERER=ON \
        -DVORLA_RC_TO_TABLES="$(pwd)/$generator" "$@" >/dev/null
    cmake --build "$root/render32" -j "$jobs" --target vorla-render
    echo "build-windows: $root/render32/src/tools/vorla-render.exe"
}

case "$which" in
    win64) build win64 mingw-w64-x86_64 "$@" ;;
    win32) build win32 mingw-w64-i686 "$@" ;;
    render32) render "$@" ;;
    all)   build win64 mingw-w64-x86_64 "$@"; build win32 mingw-w64-i686 "$@"; render "$@" ;;
    *) echo "build-windows.sh: unknown build '$which' (win64, win32, render32 or all)" >&2; exit 2 ;;
esac
