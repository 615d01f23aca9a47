#!/usr/bin/env bash
# Builds Vorla and runs the saver in a window. Without a display it renders a sample picture with
# vorla-render instead and says where it is. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh release -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF
bin=build/release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/vorla" ]; then
    echo "Running the saver in a window: $bin/vorla --window (Escape or a click ends it; $bin/vorla --help for more)."
    exec "$bin/vorla" --window "$@"
fi
mkdir -p out
if [ -x "$bin/vorla-render" ]; then
    "$bin/vorla-render" --size 800x600 --start-tick 123456 --ms-per-timer 10 --timers 400 --defaults --out out/sample.png
    "$bin/vorla-render" --size 320x240 --start-tick 123456 --ms-per-timer 10 --seconds 4 --defaults --gif out/sample.gif --fps 25 2>/dev/null || true
    echo "No display here: rendered a sample instead, out/sample.png$( [ -f out/sample.gif ] && echo ' and an animation, out/sample.gif')."
else
    echo "Built $bin; the renderer is not part of this build yet."
fi
