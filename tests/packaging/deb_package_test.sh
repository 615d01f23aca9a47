#!/usr/bin/env bash
# Builds the Debian package with CPack (into <build dir>/packages) and checks it: lintian reports
# no error and no warning, the dependencies come from dpkg-shlibdeps, xscreensaver is suggested and
# not required, the version is the project's, the hack is a link and the programs are stripped.
#
# Usage: deb_package_test.sh <build dir> <version> <install prefix>
# Exit code 0: all checks passed; 1: a check failed; 77: cpack's tools or lintian are not installed,
# or the build was not configured for the package (a plain build installs to /usr/local; see
# tests/support/artifacts.sh).
set -uo pipefail
build=$1 version=$2 prefix=$3
. "$(dirname "$0")/../support/artifacts.sh"
need_condition deb_package "the package needs a build configured with -DCMAKE_INSTALL_PREFIX=/usr, not $prefix" \
    test "$prefix" = /usr
need_tools deb_package cpack dpkg-deb dpkg-shlibdeps lintian
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

arch=$(dpkg --print-architecture)
deb=$build/packages/vorla_${version}_$arch.deb
rm -f "$deb"
if ! cpack --config "$build/CPackConfig.cmake" >"$build/packages.log" 2>&1 || [ ! -f "$deb" ]; then
    cat "$build/packages.log"
    echo "FAIL: cpack did not make $deb"
    exit 1
fi
pass "cpack made $(basename "$deb") ($(stat -c %s "$deb") bytes)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "$version" ] && pass "Version: $version" || fail "Version: $(field Version)"
depends=$(field Depends)
missing=""
for lib in libc6 libsdl2-2.0-0 libfltk1.3 libpng16-16 libgif7 libx11-6; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || missing="$missing $lib"
done
[ -z "$missing" ] && pass "Depends (from dpkg-shlibdeps): $depends" || fail "Depends lacks$missing: $depends"
grep -q xscreensaver <<<"$depends" && fail "xscreensaver is in Depends"
[ "$(field Suggests)" = xscreensaver ] && pass "Suggests: xscreensaver" || fail "Suggests: $(field Suggests)"

contents=$(dpkg-deb -c "$deb")
grep -qE '^l.* \./usr/libexec/xscreensaver/vorla -> \.\./\.\./bin/vorla$' <<<"$contents" &&
    pass "the hack is the link ../../bin/vorla" || fail "the hack is not a link to ../../bin/vorla"
for file in usr/bin/vorla usr/bin/vorla-render usr/share/man/man6/vorla.6.gz usr/share/doc/vorla/copyright \
    usr/share/xscreensaver/config/vorla.xml; do
    grep -q " \./$file\$" <<<"$contents" || fail "the package lacks /$file"
done

# lintian as a user would run it; infos (hardening notes, .comment sections) are shown, not counted.
report=$(lintian --info "$deb" 2>&1 | grep -v '^running with root privileges')
echo "$report" | grep -E '^[EWI]: ' | sed 's/^/lintian: /'
if grep -qE '^[EW]: ' <<<"$report"; then
    fail "lintian reports $(grep -cE '^E: ' <<<"$report") error(s) and $(grep -cE '^W: ' <<<"$report") warning(s)"
else
    pass "lintian: no error, no warning"
fi

if [ "$failures" -gt 0 ]; then
    echo "deb_package: $failures check(s) failed"
    exit 1
fi
echo "deb_package: all checks passed"
