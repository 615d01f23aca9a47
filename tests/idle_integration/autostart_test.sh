#!/usr/bin/env bash
# vorla --idle-autostart on|off as a user runs it: the entry lands in $XDG_CONFIG_HOME/autostart
# (else ~/.config/autostart), runs this program with the delay and settings given, is a valid
# desktop entry, and turning it on or off twice is doing it once.
set -u
VORLA=$(readlink -f "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$HOME"
entry="$XDG_CONFIG_HOME/autostart/vorla-idle.desktop"

out=$("$VORLA" --idle 45 --effect ramp --idle-autostart on) || fail "on: exit $?"
[ -f "$entry" ] || fail "on: no $entry ($out)"
grep -qxF "Exec=$VORLA --idle 45 --effect ramp" "$entry" || fail "on: Exec is $(grep ^Exec= "$entry")"
if command -v desktop-file-validate >/dev/null; then
    problems=$(desktop-file-validate "$entry" 2>&1) || fail "on: not a valid desktop entry: $problems"
fi
before=$(stat -c %i "$entry")
out=$("$VORLA" --idle 45 --effect ramp --idle-autostart on) || fail "on again: exit $?"
[ "$(stat -c %i "$entry")" = "$before" ] || fail "on again: the entry was written again"
echo "$out" | grep -q "already" || fail "on again: says \"$out\""
echo "on: $entry runs $(grep ^Exec= "$entry"); twice is once"

"$VORLA" --idle-autostart off >/dev/null || fail "off: exit $?"
[ -e "$entry" ] && fail "off: $entry is still there"
"$VORLA" --idle-autostart off >/dev/null || fail "off again: exit $?"
echo "off: removed; twice is once"

unset XDG_CONFIG_HOME
"$VORLA" --idle-autostart on >/dev/null || fail "on without XDG_CONFIG_HOME: exit $?"
grep -qxF "Exec=$VORLA --idle 300" "$HOME/.config/autostart/vorla-idle.desktop" ||
    fail "without XDG_CONFIG_HOME or --idle: not ~/.config/autostart with the 300 s default"
echo "without XDG_CONFIG_HOME: ~/.config/autostart, 300 s"

# A place that cannot be written is one line and exit 2, and nothing is left behind.
export XDG_CONFIG_HOME="$WORK/file"
: >"$XDG_CONFIG_HOME"
err=$("$VORLA" --idle-autostart on 2>&1 >/dev/null)
code=$?
[ "$code" = 2 ] && [ "$(echo "$err" | wc -l)" = 1 ] || fail "an unwritable place: exit $code, \"$err\""
echo "an unwritable place: exit 2, \"$err\""
