#!/usr/bin/env bash
# Builds the browser form into dist/web/: the page (web/index.html, vorla.js, vorla.css) and the core
# as WebAssembly (vorla-core.js, vorla-core.wasm), a static directory any web server can serve.
# Needs Emscripten (Debian's emscripten, with node-acorn); uses no Emscripten ports, downloads nothing.
# Usage: scripts/build-web.sh [cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v emcmake >/dev/null || ! command -v emcc >/dev/null; then
    echo "build-web.sh: emcc not found; install Debian's emscripten and node-acorn (scripts/install-deps.sh test)" >&2
    exit 2
fi
# Emscripten's JavaScript tools need Debian's acorn where node is not Debian's own.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# The resource tables are generated on this machine, by a generator built for it.
tools=build/web-tools
mkdir -p "$tools"
generator=$tools/rc_to_tables
source=src/resources/rc_tables/rc_to_tables.cpp
if [ ! -x "$generator" ] || [ "$source" -nt "$generator" ] || [ src/resources/template_styles.h -nt "$generator" ]; then
    "${CXX:-c++}" -std=c++20 -O1 -Isrc "$source" -o "$generator"
fi

mkdir -p build/web
if ! emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DVORLA_RC_TO_TABLES="$(pwd)/$generator" \
    -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF "$@" >build/web/configure.log 2>&1; then
    cat build/web/configure.log >&2
    echo "build-web.sh: configuring build/web failed" >&2
    exit 2
fi
cmake --build build/web -j "$jobs" --target vorla-web

out=dist/web
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cp web/index.html web/vorla.js web/vorla.css "$out.tmp"/
cp build/web/src/host/web/vorla-core.js build/web/src/host/web/vorla-core.wasm "$out.tmp"/
rm -rf "$out"
mv "$out.tmp" "$out"
for f in "$out"/*; do
    printf '%-28s %7d bytes, %7d gzip -9\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done
