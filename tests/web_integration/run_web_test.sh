#!/usr/bin/env bash
# The browser form in headless chromium (web_page_test.mjs), on a fresh build of dist/web.
# Skips (exit 77) where Emscripten, node, zip, unzip or chromium is missing.
# Usage: run_web_test.sh VORLA_RENDER
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
render=$1
. "$root/tests/support/artifacts.sh"
need_tools web_page "${EMCC:-emcc}" node zip unzip
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] || need_tools web_page chromium
# Incremental: nothing is rebuilt when dist/web is up to date.
VORLA_RENDER="$render" JOBS=${JOBS:-2} "$root/scripts/build-web.sh" >/dev/null
exec node "$root/tests/web_integration/web_page_test.mjs" "$root/dist/web" "$render" "$chromium"
