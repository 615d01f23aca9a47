#!/usr/bin/env bash
# Configures another system's build of the project (nothing is built) and checks the layers of its
# table, so that the files only that build makes (vorla.scr's, vorla-render.exe's, the page's) are
# held to the same rules on Linux. The symbols are not checked: there are no archives.
# Usage: check_other_system.sh windows_saver|windows_renderer|web <project dir> <build dir>
# Skips (77) where the system's compiler is missing, and fails there under VORLA_REQUIRE_ARTIFACTS=1.
set -euo pipefail
system=$1 root=$2 build=$3
. "$root/tests/support/artifacts.sh"
have() { command -v "$1" >/dev/null; }
settings=(-DCMAKE_BUILD_TYPE=Release -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF -DVORLA_BUILD_HOSTS=OFF)
# A cross build names the resource generator it runs; configuring needs only its name.
generator=(-DVORLA_RC_TO_TABLES=/nonexistent/rc_to_tables)
case "$system" in
    windows_saver)
        need_condition "layers_$system" "x86_64-w64-mingw32-g++-posix is not installed (Debian's g++-mingw-w64-x86-64-posix)" \
            have x86_64-w64-mingw32-g++-posix
        configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
    windows_renderer)
        need_condition "layers_$system" "i686-w64-mingw32-g++-posix is not installed (Debian's g++-mingw-w64-i686-posix)" \
            have i686-w64-mingw32-g++-posix
        configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" -DVORLA_WINDOWS_RENDERER=ON
                   "${generator[@]}") ;;
    web)
        need_condition "layers_$system" "emcmake is not installed (Debian's emscripten)" have emcmake
        export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs # as scripts/build-web.sh
        configure=(emcmake cmake "${generator[@]}") ;;
    *)
        echo "check_other_system.sh: unknown system '$system'" >&2
        exit 2 ;;
esac
mkdir -p "$build"
if ! "${configure[@]}" -S "$root" -B "$build" "${settings[@]}" >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    echo "FAIL: the $system build does not configure"
    exit 1
fi
exec bash "$root/tests/layers/check_layers.sh" "$build/layers.txt" "$root" -
