#!/usr/bin/env bash
# Builds Vorla and runs the saver in a window. Without a display it renders a sample picture with
# vorla-render instead and says where it is. Installs missing Debian packages first.
# scripts/run.sh --web [PORT] builds the browser form (dist/web) and serves it on http://127.0.0.1:PORT/
# (installing the web group's packages first).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --web ]; then
    port=${2:-8000}
    scripts/install-deps.sh web
    scripts/build-web.sh
    echo "Serving dist/web: open http://127.0.0.1:$port/ (Ctrl+C ends it)."
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory dist/web
fi
scripts/install-deps.sh build
scripts/build.sh release -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF
vorla=build/release/src/app/vorla
render=build/release/src/tools/vorla-render
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$vorla" ]; then
    echo "Running the saver in a window: $vorla --window (Escape or a click ends it; $vorla --help for more)."
    exec "$vorla" --window "$@"
fi
mkdir -p out
"$render" --size 800x600 --start-tick 123456 --ms-per-timer 10 --timers 400 --defaults --out out/sample.png
"$render" --size 320x240 --start-tick 123456 --ms-per-timer 10 --seconds 6 --defaults --set Delay=2 \
    --gif out/sample.gif --fps 10
echo "No display here: rendered a sample picture instead, $(pwd)/out/sample.png, and an animation, $(pwd)/out/sample.gif."
echo "With a display, this runs the saver in a window ($vorla --window)."
