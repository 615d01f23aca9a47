#!/usr/bin/env bash
# vorla-render never leaves a partial or empty output behind: each output is written beside its name
# and renamed into place once all are complete. A path that cannot be written, a FIFO or device at
# an output's name, a write that fails (here: over the file size limit) end the run with exit status
# 2 and one line naming the file and the reason, and leave every file as it was.
set -u
render=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
run="--size 160x120 --start-tick 7 --ms-per-timer 10 --defaults"
still="--timers 60"
gif="--fps 10 --seconds 1"
limit=unlimited

# $1: label, $2: text the message must hold, rest: arguments after $run. Runs in $dir/work (with the
# file size limit $limit), which must look afterwards exactly as it did before (names, kinds, contents).
expect_untouched() {
    local label=$1 text=$2
    shift 2
    local before after
    before=$(cd "$dir/work" && find . -printf '%p %y %s\n' | sort && find . -type f -exec md5sum {} + | sort)
    (cd "$dir/work" && ulimit -f "$limit" && exec timeout 20 "$render" $run "$@") >/dev/null 2>"$dir/err"
    local rc=$?
    [ "$rc" -eq 2 ] || fail "$label: exit status $rc, expected 2"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$label: want one line on stderr, got: $(cat "$dir/err")"
    grep -qF -- "$text" "$dir/err" || fail "$label: the message does not say '$text': $(cat "$dir/err")"
    after=$(cd "$dir/work" && find . -printf '%p %y %s\n' | sort && find . -type f -exec md5sum {} + | sort)
    [ "$before" = "$after" ] || fail "$label: files changed:"$'\n'"$before"$'\n---\n'"$after"
    echo "$label: $(cat "$dir/err")"
}

fresh() { # a work directory with an old output, a FIFO, a link to /dev/null and a directory in it
    rm -rf "$dir/work"
    mkdir "$dir/work"
    echo "an older picture" >"$dir/work/old.ppm"
    mkfifo "$dir/work/fifo.ppm"
    ln -s /dev/null "$dir/work/null.ppm"
    mkdir "$dir/work/pictures.ppm"
}

# Names that are not regular files are refused at once, never opened (a FIFO without a reader
# would block) and never replaced.
fresh
expect_untouched "fifo --out" "cannot write fifo.ppm: not a regular file" --out fifo.ppm $still
expect_untouched "fifo --dump-indices" "cannot write fifo.ppm: not a regular file" --out new.png --dump-indices fifo.ppm $still
expect_untouched "fifo --dump-palette" "cannot write fifo.ppm: not a regular file" --out new.png --dump-palette fifo.ppm $still
expect_untouched "device --out" "cannot write null.ppm: not a regular file" --out null.ppm $still
expect_untouched "directory --out" "cannot write pictures.ppm: Is a directory" --out pictures.ppm $still
# Two outputs at one file (here through a link) would leave only the last one written.
ln -s old.ppm "$dir/work/also-old.ppm"
expect_untouched "one file twice" "--out and --dump-indices name the same file" \
    --out also-old.ppm --dump-indices old.ppm $still
rm "$dir/work/also-old.ppm"

# A later path that cannot be written leaves no new file and keeps the old ones.
expect_untouched "new --out, bad --dump-indices" "cannot write missing/i.bin: No such file or directory" \
    --out new.png --dump-indices missing/i.bin $still
expect_untouched "old --out, new --dump-indices, bad --dump-palette" \
    "cannot write missing/p.bin: No such file or directory" \
    --out old.ppm --dump-indices new.bin --dump-palette missing/p.bin $still
expect_untouched "new --out, bad --gif" "cannot write missing/g.gif: No such file or directory" \
    --out new.png --gif missing/g.gif $gif

# A write that fails (over a 4 KiB file size limit) keeps the old file whole and leaves nothing else,
# also when an earlier output was complete (an image of one message is a small PNG).
limit=4
for output in "--out old.ppm $still" "--out old.png $still" "--out new.png --dump-indices old.ppm --timers 1" \
    "--out new.png --gif old.gif $gif"; do
    fresh
    cp "$dir/work/old.ppm" "$dir/work/old.png"
    cp "$dir/work/old.ppm" "$dir/work/old.gif"
    expect_untouched "file size limit, $output" "File too large" $output
done
limit=unlimited

# Complete outputs replace the old files, keep their permissions, and write through links.
fresh
chmod 0640 "$dir/work/old.ppm"
ln -s old.ppm "$dir/work/link.ppm"
(cd "$dir/work" && "$render" $run $still --out link.ppm --dump-indices new.bin) || fail "a good render failed"
[ -L "$dir/work/link.ppm" ] || fail "the link was replaced"
[ "$(head -c 2 "$dir/work/old.ppm")" = P6 ] || fail "the linked file was not replaced"
[ "$(stat -c %a "$dir/work/old.ppm")" = 640 ] || fail "the replaced file lost its permissions"
[ "$(stat -c %a "$dir/work/new.bin")" = "$(printf '%o' $((0666 & ~$(umask))))" ] ||
    fail "a new file did not get the permissions umask gives"
[ "$(ls -A "$dir/work" | wc -l)" -eq 6 ] || fail "files left behind: $(ls -A "$dir/work")"

# An interrupted run leaves no temporary file.
fresh
(cd "$dir/work" && exec "$render" --size 640x480 --start-tick 7 --ms-per-timer 10 --timers 100000000 \
    --defaults --out new.png) &
pid=$!
sleep 0.5
kill -INT "$pid"
wait "$pid"
[ "$(ls -A "$dir/work" | wc -l)" -eq 4 ] || fail "an interrupted run left: $(ls -A "$dir/work")"
echo "vorla-render: outputs replaced whole or not at all"
