#!/usr/bin/env bash
# Builds Vorla and runs the whole test suite: the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the end-to-end tests (Xvfb, the Windows build under Wine) on the
# release build. Installs missing Debian packages first.
# scripts/test.sh --configure-only configures the two trees as the suite needs them and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
configure_only=0
case "${1:-}" in
    "") ;;
    --configure-only) configure_only=1 ;;
    *) echo "test.sh: unknown argument '$1' (--configure-only or none)" >&2; exit 2 ;;
esac
scripts/install-deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)

# The trees are configured with the tests (and the release tree with the benchmarks) whatever made
# them before: scripts/run.sh makes build/release without either.
VORLA_CONFIGURE_ONLY=$configure_only scripts/build.sh asan -DVORLA_BUILD_TESTS=ON
VORLA_CONFIGURE_ONLY=$configure_only scripts/build.sh release -DVORLA_BUILD_TESTS=ON -DVORLA_BUILD_BENCH=ON
[ "$configure_only" = 1 ] && exit 0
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
# Finding no tests (a tree configured without them) is a failure, not a pass.
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE integration --no-tests=error
ctest --test-dir build/release --output-on-failure -j 2 -L integration --no-tests=error
