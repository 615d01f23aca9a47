#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh release|asan [cmake args...]
# VORLA_CONFIGURE_ONLY=1 configures the tree and builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}; shift || true
case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr) ;;
    asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVORLA_SANITIZE=ON -DVORLA_BUILD_BENCH=OFF) ;;
    *) echo "build.sh: unknown build '$kind' (release or asan)" >&2; exit 2 ;;
esac
jobs=${VORLA_JOBS:-$(nproc 2>/dev/null || echo 2)} # VORLA_JOBS: how many compilers at once
cmake -S . -B "build/$kind" "${flags[@]}" "$@" >/dev/null
[ "${VORLA_CONFIGURE_ONLY:-0}" = 1 ] && exit 0
cmake --build "build/$kind" -j "$jobs"
