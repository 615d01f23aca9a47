#!/usr/bin/env bash
# Builds the browser form into dist/web/: the page (web/index.html, vorla.js, vorla.css, its manifest,
# icons and service worker) and the core as WebAssembly, with SIMD (vorla-core-simd.js, .wasm) and
# without (vorla-core.js, .wasm), a static directory any web server can serve. Also writes
# dist/vorla-web-wallpaper.zip: the page for the web-wallpaper hosts, which open index.html from
# disk (the module inside its script, -sSINGLE_FILE), with their description and property files.
# Needs Emscripten (Debian's emscripten, with node-acorn), zip, libpng and giflib (vorla-render draws
# the wallpaper's preview); uses no Emscripten ports, downloads nothing.
# Usage: scripts/build-web.sh [cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v emcmake >/dev/null || ! command -v emcc >/dev/null; then
    echo "build-web.sh: emcc not found; install Debian's emscripten and node-acorn (scripts/install-deps.sh test)" >&2
    exit 2
fi
if ! command -v zip >/dev/null; then
    echo "build-web.sh: zip not found, for the wallpaper package; install Debian's zip (scripts/install-deps.sh test)" >&2
    exit 2
fi
# Emscripten's JavaScript tools need Debian's acorn where node is not Debian's own.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# The resource tables are generated on this machine, by a generator built for it.
. scripts/host-tool.sh
tools=build/web-tools
mkdir -p "$tools"
generator=$tools/rc_to_tables
host_tool "$generator" src/resources/rc_tables/rc_to_tables.cpp

# The page's settings, for the wallpaper hosts' property files.
describer=$tools/print_settings_description
host_tool "$describer" src/host/web/print_settings_description.cpp src/host/web/settings_description.cpp
# The wallpaper's preview, a still of the saver by vorla-render (VORLA_RENDER names one; else one is
# built for this machine, without the saver's hosts).
render=${VORLA_RENDER:-}
if [ -z "$render" ]; then
    if ! cmake -S . -B "$tools/native" -DCMAKE_BUILD_TYPE=Release -DVORLA_BUILD_HOSTS=OFF -DVORLA_BUILD_TESTS=OFF \
        -DVORLA_BUILD_BENCH=OFF >"$tools/native-configure.log" 2>&1; then
        cat "$tools/native-configure.log" >&2
        echo "build-web.sh: configuring vorla-render for the wallpaper's preview failed" >&2
        exit 2
    fi
    cmake --build "$tools/native" -j "$jobs" --target vorla-render >"$tools/native-build.log" 2>&1 ||
        { cat "$tools/native-build.log" >&2; echo "build-web.sh: building vorla-render failed" >&2; exit 2; }
    render=$tools/native/src/tools/vorla-render
fi
# The icons, drawn from the project's one SVG.
icon_tool=$tools/icon_tool
[ -x "$icon_tool" ] && [ "$icon_tool" -nt packaging/icons/icon_tool.cpp ] ||
    "${CXX:-c++}" -std=c++20 -O2 packaging/icons/icon_tool.cpp -lpng -o "$icon_tool"
make_icon() { "$icon_tool" png packaging/icons/vorla.svg "$1" "$2"; }

mkdir -p build/web
if ! emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DVORLA_RC_TO_TABLES="$(pwd)/$generator" \
    -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF "$@" >build/web/configure.log 2>&1; then
    cat build/web/configure.log >&2
    echo "build-web.sh: configuring build/web failed" >&2
    exit 2
fi
cmake --build build/web -j "$jobs" --target vorla-web-all
modules=build/web/src/host/web
version=$(sed -n 's/^project(vorla VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The page's files, in a folder of their own; the page (./) is cached as well.
page_files() {
    local into=$1 single=$2
    mkdir -p "$into/icons"
    cp web/index.html web/vorla.js web/vorla.css "$into"/
    if [ "$single" = single ]; then
        cp "$modules/single/vorla-core.js" "$modules/single/vorla-core-simd.js" "$into"/
    else
        cp "$modules"/vorla-core.js "$modules"/vorla-core.wasm "$modules"/vorla-core-simd.js \
           "$modules"/vorla-core-simd.wasm web/manifest.webmanifest "$into"/
    fi
    make_icon 192 "$into/icons/vorla-192.png"
    make_icon 512 "$into/icons/vorla-512.png"
    cp packaging/icons/vorla.svg "$into/icons/vorla.svg"
}

out=dist/web
rm -rf "$out.tmp"
page_files "$out.tmp" served
# The service worker names its cache for this build (the hash of its files) and keeps what a visit
# runs: the files index.html names, and the core the page chose.
files=$(cd "$out.tmp" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
build=$version-$(cd "$out.tmp" && cat $files | sha256sum | cut -c1-16)
# index.html's own files, and the manifest's scalable icon, which the browser fetches to offer the
# page as an app.
page_files=$( (grep -o '\(href\|src\)="[^"]*"' web/index.html | sed 's/^[a-z]*="\(.*\)"$/\1/'
               grep -o '"src": "[^"]*\.svg"' web/manifest.webmanifest | sed 's/^"src": "\(.*\)"$/\1/') |
             grep -v ':' | LC_ALL=C sort -u)
core_files() { echo "vorla-core$1.js vorla-core$1.wasm"; }
quoted() { local list; list=$(printf '"%s", ' "$@"); echo "${list%, }"; }
sed -e "s|@BUILD@|$build|" -e "s|@BUILD_FILES@|$(quoted $files)|" -e "s|@PAGE_FILES@|$(quoted $page_files)|" \
    -e "s|@CORE_FILES@|simd: [$(quoted $(core_files -simd))], plain: [$(quoted $(core_files ""))]|" \
    web/service-worker.js >"$out.tmp/service-worker.js"
# A first visit's download, with gzip -9: the page, the files it names, its service worker and the
# SIMD core (the worker keeps these and asks the server for them anew, which answers "not modified").
first_visit=0
for f in index.html $page_files service-worker.js $(core_files -simd); do
    first_visit=$((first_visit + $(gzip -9c "$out.tmp/$f" | wc -c)))
done
rm -rf "$out"
mv "$out.tmp" "$out"

# The wallpaper package: the page opened from disk (no manifest, no service worker), the hosts'
# files, a preview, the licence.
wallpaper=build/web/wallpaper
rm -rf "$wallpaper"
page_files "$wallpaper" single
# The page knows this form by its html element: no controls of its own, no full screen.
sed -i -e '/rel="manifest"/d' -e 's/^<html lang="en">$/<html lang="en" data-form="wallpaper">/' "$wallpaper/index.html"
grep -q 'data-form="wallpaper"' "$wallpaper/index.html" || { echo "build-web.sh: index.html has no <html lang=\"en\"> line" >&2; exit 2; }
# A whole first image with the default settings, at 640x360.
"$render" --defaults --size 640x360 --start-tick 4660 --ms-per-timer 10 --timers 120 --out "$wallpaper/preview.png"
cp LICENSE "$wallpaper/LICENSE.txt"
"$describer" >build/web/settings.json
node web/wallpaper/wallpaper_files.mjs build/web/settings.json "$version" "$wallpaper"
# Dated on the release day, with fixed modes, in a fixed order: the same sources give the same zip.
release_date=$(sed -n 's/^set(VORLA_RELEASE_DATE \([0-9-]*\).*/\1/p' cmake/version.cmake)
find "$wallpaper" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$wallpaper" -exec touch -d "$release_date 12:00 UTC" {} +
rm -f dist/vorla-web-wallpaper.zip
(cd "$wallpaper" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D ../../../dist/vorla-web-wallpaper.zip -@)

for f in "$out"/* "$out"/icons/* dist/vorla-web-wallpaper.zip; do
    [ -f "$f" ] || continue
    printf '%-32s %7d bytes, %7d gzip -9\n' "${f#dist/}" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done
# The figure the README gives, as measured here.
printf 'A first visit downloads %d KB with gzip -9 (%d bytes: %s).\n' $(((first_visit + 512) / 1024)) "$first_visit" \
    "$(echo index.html $page_files service-worker.js $(core_files -simd))" | tee dist/web-first-visit.txt
