#!/usr/bin/env bash
# Builds Vorla and runs the whole test suite: the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the end-to-end tests (Xvfb, the Windows build under Wine) on the
# release build. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)

scripts/build.sh asan
scripts/build.sh release
if [ -x scripts/build-windows.sh ]; then scripts/build-windows.sh; fi
# The release artifacts in dist/ (the .deb, the Windows installer and zip); the integration tests
# install and remove them in a fresh Debian root and under Wine.
scripts/package.sh
# From here on a test whose artifact is missing fails instead of skipping.
export VORLA_REQUIRE_ARTIFACTS=1
# The browser form (dist/web), for its test in headless chromium; that test skips without emcc.
if command -v emcc >/dev/null; then scripts/build-web.sh; fi

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The fuzz targets (clang, libFuzzer), 60 s each on their seed corpora.
scripts/fuzz.sh 60
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE integration
ctest --test-dir build/release --output-on-failure -j 2 -L integration --no-tests=ignore
