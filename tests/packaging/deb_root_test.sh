#!/usr/bin/env bash
# The Debian package in a fresh Debian root, as a new user gets it: `apt-get install ./vorla_*.deb`
# pulls in what it needs, the programs run, the man page is found, the hack and its description are
# where xscreensaver looks, and `apt-get purge vorla` leaves none of the package's files behind.
#
# Usage: deb_root_test.sh <directory with vorla_<version>_<arch>.deb> <version> <cache dir>
# The root is made by debootstrap (minbase and man-db) once and kept as a tarball in the cache
# directory, with the downloaded packages, so that later runs take seconds to set up.
# Exit code 0: all checks passed; 1: a check failed; 77: not root, no debootstrap, no mirror, or no
# package (a plain build; see tests/support/artifacts.sh).
set -uo pipefail
debs=$1 version=$2 cache=$3
. "$(dirname "$0")/../support/artifacts.sh"
suite=${VORLA_DEBIAN_SUITE:-bookworm}
mirror=${VORLA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
skip() { echo "deb_root: $*: skipped"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root (debootstrap and chroot)"
need_tools deb_root debootstrap chroot
arch=$(dpkg --print-architecture)
deb=$debs/vorla_${version}_$arch.deb
need_artifact deb_root "$deb" "the deb_package test"

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$cache/archives"
tarball=$cache/$suite-$arch-minbase.tar
root=$(mktemp -d "$cache/root.XXXXXX")
mounted=""
cleanup() {
    [ -n "$mounted" ] && umount "$root/proc" 2>/dev/null
    # Keep the downloaded packages for the next run.
    cp -n "$root"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }

if [ ! -f "$tarball" ]; then
    echo "deb_root: debootstrap $suite from $mirror (once; kept in $tarball)"
    if ! debootstrap --variant=minbase --include=man-db "$suite" "$root" "$mirror" >"$cache/debootstrap.log" 2>&1; then
        tail -n 5 "$cache/debootstrap.log"
        skip "debootstrap could not make a $suite root from $mirror (see $cache/debootstrap.log)"
    fi
    rm -f "$root"/var/cache/apt/archives/*.deb
    tar -C "$root" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
else
    tar -C "$root" -xf "$tarball"
fi
cp "$cache"/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
mount -t proc proc "$root/proc" 2>/dev/null && mounted=1

in_root apt-get update -qq >"$cache/apt.log" 2>&1 || { tail -n 5 "$cache/apt.log"; skip "apt-get update cannot reach $mirror"; }

# Every path in the root before the package comes, to tell the package's files from the system's.
snapshot() { in_root find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache -o -path /var/lib/apt \
    -o -path /var/lib/dpkg -o -path /var/log -o -path /run \) -prune -o -print | sort; }
snapshot >"$root/tmp/before.txt"

cp "$deb" "$root/tmp/"
if in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$cache/install.log" 2>&1; then
    pass "apt-get install ./$(basename "$deb") with $(grep -c '^Setting up' "$cache/install.log") packages"
else
    tail -n 20 "$cache/install.log"
    fail "apt-get install ./$(basename "$deb")"
    exit 1
fi

out=$(in_root vorla --version 2>&1)
[ "$out" = "vorla $version" ] && pass "vorla --version: $out" || fail "vorla --version: $out"
out=$(in_root man -w vorla 2>&1)
[ "$out" = /usr/share/man/man6/vorla.6.gz ] && pass "man -w vorla: $out" || fail "man -w vorla: $out"
page=$(in_root env MANWIDTH=80 man vorla-render 2>&1)
grep -q '^NAME' <<<"$page" && pass "man vorla-render renders" || fail "man vorla-render does not render"
if in_root vorla-render --size 64x48 --start-tick 1 --ms-per-timer 10 --timers 100 --defaults --out /tmp/v.png &&
    [ "$(od -An -tx1 -N8 "$root/tmp/v.png" | tr -d ' \n')" = 89504e470d0a1a0a ]; then
    pass "vorla-render renders a PNG"
else
    fail "vorla-render did not render a PNG"
fi

# xscreensaver runs hacks from /usr/libexec/xscreensaver and reads /usr/share/xscreensaver/config;
# where this machine has xscreensaver, its own files say so too.
hackdir=/usr/libexec/xscreensaver configdir=/usr/share/xscreensaver/config
# (The list is read whole first: grep -q ending early would break dpkg-query's pipe, which pipefail
# counts as a failure.)
if listed=$(dpkg-query -L xscreensaver-data 2>/dev/null); then
    grep -q "^$hackdir/[a-z]" <<<"$listed" || fail "xscreensaver-data has no hacks in $hackdir"
    grep -q "^$configdir/[a-z]*\.xml" <<<"$listed" || fail "xscreensaver-data has no descriptions in $configdir"
fi
[ -x "$root$hackdir/vorla" ] && [ "$(in_root readlink -f $hackdir/vorla)" = /usr/bin/vorla ] &&
    pass "the hack $hackdir/vorla runs /usr/bin/vorla" || fail "no hack $hackdir/vorla leading to /usr/bin/vorla"
grep -q '<screensaver name="vorla"' "$root$configdir/vorla.xml" 2>/dev/null && pass "$configdir/vorla.xml" ||
    fail "$configdir/vorla.xml is missing"

in_root dpkg-query -L vorla | sort >"$root/tmp/listed.txt"
if in_root apt-get purge -y -q vorla >"$cache/purge.log" 2>&1; then
    pass "apt-get purge vorla"
else
    tail -n 20 "$cache/purge.log"
    fail "apt-get purge vorla"
fi
left=""
while read -r path; do
    grep -qxF "$path" "$root/tmp/before.txt" && continue # a directory the system had before
    { [ -e "$root$path" ] || [ -L "$root$path" ]; } && left="$left $path"
done <"$root/tmp/listed.txt"
[ -z "$left" ] && pass "purge leaves none of the package's $(wc -l <"$root/tmp/listed.txt") paths" ||
    fail "purge left:$left"
added=$(comm -13 "$root/tmp/before.txt" <(snapshot) | grep -i vorla)
[ -z "$added" ] && pass "nothing named vorla remains in the root" || fail "left after purge: $added"

if [ "$failures" -gt 0 ]; then
    echo "deb_root: $failures check(s) failed"
    exit 1
fi
echo "deb_root: all checks passed"
