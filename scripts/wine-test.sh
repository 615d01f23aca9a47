#!/usr/bin/env bash
# Runs the Wine acceptance test of vorla.scr on its own (cross-builds build/win64 first when needed).
# Usage: scripts/wine-test.sh [path/to/vorla.scr]     Screenshots go to build/wine-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
scr=${1:-build/win64/src/host/win32/vorla.scr}
[ -f "$scr" ] || scripts/build-windows.sh win64
artifacts=${VORLA_WINE_ARTIFACTS:-build/wine-artifacts}
mkdir -p "$artifacts"
c++ -std=c++20 -O2 tests/wine_integration/capture_check.cpp -o "$artifacts/capture_check"
exec bash tests/wine_integration/wine_acceptance.sh --check "$artifacts/capture_check" --scr "$scr" \
    --artifacts "$artifacts"
