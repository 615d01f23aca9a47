#!/usr/bin/env bash
# Everything the README and docs/ name is there, so the documents cannot drift from the territory
# unnoticed:
# - every file and folder named in backticks (src/..., tests/..., scripts/..., also as the command of
#   a code line) is in the tree, and every relative link leads to a file; `a/{b,c}.h` names a/b.h and
#   a/c.h;
# - every program named by its folder (bench/DIR/NAME) or in a build tree (build/TREE/DIR/NAME) is
#   one that DIR's CMakeLists.txt makes;
# - every flag given to vorla or vorla-render, and every code span that is a flag alone, is one that
#   `vorla --help` or `vorla-render --help` lists;
# - every test the documents cite ("Tested by ...", "the test `x`", a table column "Tests") is a test
#   of the build tree (`Suite.*` names a GoogleTest suite).
# Usage: check_map.sh <source root> [--vorla PROGRAM --render PROGRAM --tests BUILD_DIR] <document>...
# Without --vorla/--render the flags, without --tests the tests are not checked.
set -euo pipefail
root=$1
shift
vorla= render= tests_dir=
while [ $# -gt 0 ]; do
    case $1 in
        --vorla) vorla=$2; shift 2 ;;
        --render) render=$2; shift 2 ;;
        --tests) tests_dir=$2; shift 2 ;;
        *) break ;;
    esac
done
failures=0
declare -A said
fail() { # each failure once, however often the documents repeat it
    [ -n "${said[$1]:-}" ] && return 0
    said[$1]=1
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# The code of a document, one piece a line: each inline code span (which may go on over the next line
# of its paragraph), and each line of a fenced block.
code_of() {
    perl -ne 'sub spans { print "$1\n" while $para =~ /`([^`]+)`/g; $para = "" }
              if (/^\s*```/) { spans(); $fence = !$fence; next }
              if ($fence) { print; next }
              if (/^\s*$/) { spans(); next }
              chomp; $para .= " $_";
              END { spans() }' "$1"
}

# The words of a code piece, without the quotes and brackets a shell line puts around them; a word
# that closes a quoted command or ends with ';' is followed by a ';' of its own.
words_of() {
    perl -ne 'for (split) { my $ends = /['"'"'";]\)?$/; s/^["'"'"'(]+//; s/["'"'"'),;:.]+$//;
                            print "$_\n" if length; print ";\n" if $ends }' <<<"$1"
}

# One level of braces, as the maps write a folder's several files.
expand_braces() {
    local name=$1
    if [[ $name =~ ^(.*)\{([^}]*)\}(.*)$ ]]; then
        IFS=, read -ra parts <<<"${BASH_REMATCH[2]}"
        for part in "${parts[@]}"; do echo "${BASH_REMATCH[1]}$part${BASH_REMATCH[3]}"; done
    else
        echo "$name"
    fi
}

# Whether DIR's CMakeLists.txt makes the program NAME (vorla.scr and vorla-render.exe by their stems).
made_in() { # dir, name
    local name=${2%.exe}
    name=${name%.scr}
    [ -f "$root/$1/CMakeLists.txt" ] && grep -qw -- "$name" "$root/$1/CMakeLists.txt"
}

# A file or folder of the tree, or a program its folder's CMakeLists.txt makes (`bench/x/prog`).
check_path() { # document, name
    local path
    while IFS= read -r path; do
        [ -e "$root/$path" ] || made_in "$(dirname "$path")" "$(basename "$path")" ||
            fail "$(basename "$1") names $path, which is not in the tree"
    done < <(expand_braces "$2")
}

# build/TREE/DIR/NAME: a program that DIR's CMakeLists.txt makes.
check_built() { # document, name
    local rest=${2#build/*/}
    case $rest in src/* | tests/* | bench/* | fuzz/* | packaging/*) ;; *) return 0 ;; esac
    made_in "$(dirname "$rest")" "$(basename "$rest")" ||
        fail "$(basename "$1") names $2, which $(dirname "$rest")/CMakeLists.txt does not make"
}

# A sanitizer's report at exit may change the status of --help; the flags it printed count.
flags_of_help() { # program
    { "$1" --help 2>&1 || true; } | grep -oE -- '(^|[^A-Za-z0-9-])--?[A-Za-z?][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u
}
if [ -n "$vorla" ]; then
    vorla_flags=$(flags_of_help "$vorla")
    render_flags=$(flags_of_help "$render")
fi

check_flag() { # document, program name, flag
    local flag=${3%%=*} known
    case $2 in
        vorla) known=$vorla_flags ;;
        # scripts/run.sh has options of its own and hands the others on to vorla.
        run.sh) known=$(printf '%s\n%s\n' "$vorla_flags" "$(sed -n 's|^# scripts/run.sh \(--[a-z-]*\).*|\1|p' "$root/scripts/run.sh")") ;;
        vorla-render) known=$render_flags ;;
        *) known=$(printf '%s\n%s\n' "$vorla_flags" "$render_flags") ;;
    esac
    grep -qxF -- "$flag" <<<"$known" && return 0
    if [ -n "$2" ]; then
        fail "$(basename "$1") gives $2 $flag, which its --help does not list"
    else
        fail "$(basename "$1") names the flag $flag, which neither program's --help lists"
    fi
}

# The flags of one code piece: those after each vorla or vorla-render up to the end of that command;
# a piece that is a flag alone (`--stats`, `--monitor N`) is one of either program's.
check_flags() { # document, code piece
    local program= word first=1
    while IFS= read -r word; do
        if [ "$first" = 1 ] && [[ $word =~ ^(-[a-z][a-z-]*|--[a-z][a-z-]*)$ ]]; then
            check_flag "$1" "" "$word"
        fi
        first=0
        case $word in
            vorla | */vorla) program=vorla ;;
            scripts/run.sh) program=run.sh ;;
            vorla-render | */vorla-render) program=vorla-render ;;
            '|' | '||' | '&' | '&&' | '#'* | ';') program= ;;
            -*) if [ -n "$program" ] && [[ $word =~ ^--?[A-Za-z?] ]]; then check_flag "$1" "$program" "$word"; fi ;;
        esac
    done < <(words_of "$2")
}

# The tests a document cites.
cited_tests() { # document
    perl -00 -ne '
        my @spans;
        if (/^\|[^\n]*\bTests\b[^\n]*\|/) { @spans = /`([^`]+)`/g }
        else {
            push @spans, $1 while /\b(?:[Tt]he|a) test `([^`]+)`/g;
            if (/Tested by(.*)/s) { my $after = $1; push @spans, $1 while $after =~ /`([^`]+)`/g }
        }
        for (@spans) { print "$_\n" if /^[a-z][a-z0-9-]*_[a-z0-9_-]+$/ || /^[A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*\.(\*|[A-Z][A-Za-z0-9_\/]*)$/ }
    ' "$1"
}
if [ -n "$tests_dir" ]; then
    test_names=$(ctest --test-dir "$tests_dir" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
fi

check_test() { # document, name
    local name=$2
    if [[ $name == *'.*' ]]; then
        grep -q "^${name%\*}" <<<"$test_names" && return 0
    else
        grep -qxF -- "$name" <<<"$test_names" && return 0
    fi
    fail "$(basename "$1") cites the test $name, which the build tree $tests_dir does not have"
}

for doc in "$@"; do
    while IFS= read -r piece; do
        while IFS= read -r word; do
            case $word in
                *'<'* | *'$'*) ;;
                src/* | tests/* | web/* | bench/* | fuzz/* | packaging/* | scripts/* | docs/* | cmake/*)
                    check_path "$doc" "$word" ;;
                build/*/*) check_built "$doc" "$word" ;;
            esac
        done < <(words_of "$piece")
        if [ -n "$vorla" ]; then check_flags "$doc" "$piece"; fi
    done < <(code_of "$doc" | sort -u)
    # Links to files, relative to the document.
    while IFS= read -r link; do
        [ -e "$(dirname "$doc")/$link" ] || fail "$(basename "$doc") links to $link, which is not there"
    done < <(grep -oE '\]\([^)#: ]+' "$doc" | sed 's/^](//' | sort -u)
    if [ -n "$tests_dir" ]; then
        while IFS= read -r name; do check_test "$doc" "$name"; done < <(cited_tests "$doc" | sort -u)
    fi
done
[ "$failures" -eq 0 ] && echo "every file, program, flag and test the documents name is there"
exit $((failures > 0))
