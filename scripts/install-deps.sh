#!/usr/bin/env bash
# Installs the Debian packages that are missing for a group of scripts/packages.txt; with none
# missing it installs nothing (and needs no lock of dpkg's).
# Usage: scripts/install-deps.sh build|web|test   ("web" includes "build", "test" includes both).
set -euo pipefail
group=${1:-build}
case "$group" in build | web | test) ;; *) echo "install-deps: unknown group '$group' (build, web or test)" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
wanted=()
while read -r g pkg _; do
    case "$g" in ''|'#'*) continue ;; esac
    if [ "$g" = build ] || [ "$group" = test ] || [ "$g" = "$group" ]; then wanted+=("$pkg"); fi
done < "$here/packages.txt"

# Installed is what has its files in place: configured, or with triggers that another apt run has
# still to run (triggers-pending, triggers-awaited), or unpacked by a run that is configuring it.
installed() {
    case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" in
        *" ok installed" | *" ok triggers-pending" | *" ok triggers-awaited" | *" ok unpacked") return 0 ;;
    esac
    return 1
}
missing=()
for p in "${wanted[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
    echo "install-deps: apt-get not found; install these packages by hand: ${missing[*]}" >&2
    exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Packages of another architecture (name:arch) need that architecture known to dpkg first.
for p in "${missing[@]}"; do
    case "$p" in
        *:*) arch=${p##*:}
             if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
                 "${sudo[@]}" dpkg --add-architecture "$arch"
             fi ;;
    esac
done
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
