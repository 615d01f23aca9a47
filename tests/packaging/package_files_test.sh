#!/usr/bin/env bash
# The files Vorla installs besides its programs, checked with the tools distributions check them
# with: the man pages render without a warning and describe every option the programs accept, the
# desktop entries and the metainfo validate, the icons have the size their directory names.
#
# Usage: package_files_test.sh <vorla> <vorla-render> <packaging build dir> <version>
# Exit code 0: all checks passed; 1: a check failed; 77: a checking tool is not installed.
set -uo pipefail
vorla=$1 render=$2 files=$3 version=$4
. "$(dirname "$0")/../support/artifacts.sh"
need_tools package_files groff man desktop-file-validate appstreamcli identify compare convert xmllint
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The options a program's --help names: -x, --long-name, -long-name, -? and the Windows spellings /x.
options_of() {
    "$@" --help | grep -oE '(^|[ ,(\[])(--?[a-z][a-z-]*|-\?|/[a-z?])([^a-z-]|$)' |
        sed -E 's/^[ ,(\[]//; s/[^a-z?]$//' | sort -u
}

# Whether a roff page names an option as a whole: -root is not found in \-\-root, nor -p in \-pid.
names_option() { # names_option <page> <option>
    perl -e 'my ($page, $option) = @ARGV; (my $roff = $option) =~ s/-/\\-/g;
        open(my $in, "<", $page) or exit 2; local $/; my $text = <$in>;
        exit($text =~ /(?<![a-z])(?<!\\-)\Q$roff\E(?![a-z])(?!\\-)/ ? 0 : 1)' "$1" "$2"
}

check_page() { # check_page <page> <program...>
    local page=$1 name
    shift
    name=$(basename "$page")
    local warnings
    warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] && pass "$name: groff -ww finds nothing" || fail "$name: groff -ww: $warnings"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] && pass "$name: man -l renders without warnings" || fail "$name: man -l: $warnings"
    grep -q "^\.TH .* \"Vorla $version\"" "$page" && pass "$name: gives version $version" ||
        fail "$name: the .TH line does not give version $version"
    if grep -q '@[A-Z_]*@' "$page"; then fail "$name: a placeholder is left: $(grep -o '@[A-Z_]*@' "$page" | head -1)"; fi
    local missing="" option
    for option in $(options_of "$@"); do
        names_option "$page" "$option" || missing="$missing $option"
    done
    [ -z "$missing" ] && pass "$name: describes every option of $(basename "$1") --help" ||
        fail "$name: options of --help missing:$missing"
}

check_page "$files/man/vorla.6" "$vorla"
check_page "$files/man/vorla-render.1" "$render"
for word in VORLA_CONFIG_DIR XDG_CONFIG_HOME control.ini 'EXIT STATUS' XSCREENSAVER_WINDOW EXAMPLES; do
    grep -q "$word" "$files/man/vorla.6" || fail "vorla.6: says nothing of $word"
done
# As the pages of xscreensaver's hacks: the saver's in section 6, both with their authors and terms.
grep -q '^\.TH VORLA 6 ' "$files/man/vorla.6" && pass "vorla.6: in section 6" || fail "vorla.6: not in section 6"
for page in vorla.6 vorla-render.1; do
    for section in AUTHOR COPYRIGHT; do
        grep -q "^\.SH $section\$" "$files/man/$page" || fail "$page: no $section section"
    done
done

out=$("$vorla" --version)
[ "$out" = "vorla $version" ] && pass "vorla --version: $out" || fail "vorla --version: '$out'"
out=$("$render" --version)
[ "$out" = "vorla-render $version" ] && pass "vorla-render --version: $out" || fail "vorla-render --version: '$out'"

shopt -s nullglob
entries=("$files"/desktop/*.desktop "$files"/desktop/screensavers/*.desktop)
[ ${#entries[@]} -eq 2 ] || fail "expected two desktop entries, found ${#entries[@]}"
for entry in "${entries[@]}"; do
    out=$(desktop-file-validate "$entry" 2>&1)
    if [ $? -eq 0 ] && ! grep -qE 'error|warning' <<<"$out"; then
        pass "desktop-file-validate $(basename "$entry")"
    else
        fail "desktop-file-validate $(basename "$entry"): $out"
    fi
done
grep -qx 'Exec=vorla -c' "$files"/desktop/*.desktop && grep -q '^Categories=Settings;DesktopSettings;$' "$files"/desktop/*.desktop &&
    pass "the setup dialog's entry runs vorla -c under Settings/DesktopSettings" ||
    fail "the setup dialog's entry does not run vorla -c under Settings/DesktopSettings"

for metainfo in "$files"/desktop/*.metainfo.xml; do
    out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)
    [ $? -eq 0 ] && pass "appstreamcli validate $(basename "$metainfo")" ||
        fail "appstreamcli validate $(basename "$metainfo"): $out"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "$(basename "$metainfo"): no release $version"
done

sizes=""
for png in "$files"/icons/*/vorla.png; do
    dir=$(basename "$(dirname "$png")")
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r signature w h < <(od -An -tx1 -N24 "$png" | tr -d ' \n' |
        sed -E 's/^(.{16}).{16}(.{8})(.{8})$/\1 \2 \3/')
    if [ "$signature" = 89504e470d0a1a0a ] && [ "$((16#$w))x$((16#$h))" = "$dir" ]; then
        sizes="$sizes ${dir%%x*}"
    else
        fail "icon $dir/vorla.png is not a ${dir} PNG"
    fi
done
[ "$sizes" = " 128 16 24 256 32 48 64" ] && pass "hicolor icons:$sizes" || fail "hicolor icons: got$sizes"
# Each PNG is the icon file's image of its size, pixel for pixel (ImageMagick reads both on its own),
# and the small ones are the same picture as the large: the 256 one scaled down comes close.
ico=$(cd "$(dirname "$0")/../.." && pwd)/src/resources/vorla.ico
for size in 16 24 32 48 64 128 256; do
    index=$(identify "$ico" | awk -v s="${size}x$size" '$3 == s { sub(/.*\[/, "", $1); sub(/\].*/, "", $1); print $1; exit }')
    depth=$(identify -format '%[channels] %z' "$ico[$index]" 2>/dev/null)
    [ "$depth" = "srgba 8" ] || fail "the icon file's ${size}x$size image is '$depth', not 8-bit RGBA"
    differ=$(compare -metric AE "$ico[$index]" "$files/icons/${size}x$size/vorla.png" null: 2>&1)
    [ "$differ" = 0 ] && pass "the ${size}x$size icon is the icon file's image" ||
        fail "the ${size}x$size icon differs from the icon file's image in $differ pixels"
    if [ "$size" -lt 256 ]; then
        small=$(mktemp --suffix=.png)
        convert "$files/icons/256x256/vorla.png" -filter box -resize "${size}x$size" "$small"
        error=$(compare -metric RMSE "$small" "$files/icons/${size}x$size/vorla.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
        rm -f "$small"
        awk -v e="$error" 'BEGIN { exit !(e < 0.05) }' && pass "the ${size}x$size icon is the 256 one scaled down (RMSE $error)" ||
            fail "the ${size}x$size icon is not the 256 one scaled down (RMSE $error)"
    fi
done
scalable=$(cd "$(dirname "$0")/../.." && pwd)/packaging/icons/vorla.svg
xmllint --noout "$scalable" && pass "the scalable icon is well-formed XML" || fail "the scalable icon is not well-formed XML"

if [ "$failures" -gt 0 ]; then
    echo "package_files: $failures check(s) failed"
    exit 1
fi
echo "package_files: all checks passed"
