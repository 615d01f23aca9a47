#!/usr/bin/env bash
# Cross-builds vorla.scr for Windows with mingw-w64: build/win64 (x86-64) and build/win32 (i686).
# Usage: scripts/build-windows.sh [win64|win32|all] [cmake args...]
# VORLA_BUILD_ROOT (default build) is where the build trees go.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}; shift || true
jobs=${VORLA_JOBS:-$(nproc 2>/dev/null || echo 2)} # VORLA_JOBS: how many compilers at once
root=${VORLA_BUILD_ROOT:-build}

build() { # build <dir> <toolchain> [cmake args...]
    local dir=$1 toolchain=$2
    shift 2
    cmake -S . -B "$root/$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF -DVORLA_BUILD_HOSTS=OFF "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs" --target vorla_scr
    echo "build-windows: $root/$dir/src/host/win32/vorla.scr"
}

case "$which" in
    win64) build win64 mingw-w64-x86_64 "$@" ;;
    win32) build win32 mingw-w64-i686 "$@" ;;
    all)   build win64 mingw-w64-x86_64 "$@"; build win32 mingw-w64-i686 "$@" ;;
    *) echo "build-windows.sh: unknown build '$which' (win64, win32 or all)" >&2; exit 2 ;;
esac
