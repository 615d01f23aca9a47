#!/usr/bin/env bash
# Cross-builds vorla.scr for Windows with mingw-w64: build/win64 (x86-64) and build/win32 (i686).
# Usage: scripts/build-windows.sh [win64|win32|all] [cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}; shift || true
jobs=$(nproc 2>/dev/null || echo 2)

build() { # build <dir> <toolchain>
    cmake -S . -B "build/$1" -DCMAKE_TOOLCHAIN_FILE="cmake/$2.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF -DVORLA_BUILD_HOSTS=OFF "$@" >/dev/null
    cmake --build "build/$1" -j "$jobs" --target vorla_scr
    echo "build-windows: build/$1/src/host/win32/vorla.scr"
}

case "$which" in
    win64) build win64 mingw-w64-x86_64 "$@" ;;
    win32) build win32 mingw-w64-i686 "$@" ;;
    all)   build win64 mingw-w64-x86_64 "$@"; build win32 mingw-w64-i686 "$@" ;;
    *) echo "build-windows.sh: unknown build '$which' (win64, win32 or all)" >&2; exit 2 ;;
esac
