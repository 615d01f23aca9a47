#!/usr/bin/env bash
# A window that changes size gets a new image of its new size: the saver's own -w window resized by
# the user, and a foreign window (--window-id) resized by its owner, with either presenter. Shrinking
# to 1 x 1, unmapping and mapping again keep it running.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 800x600x24

# Fraction of non-black pixels in the bottom-right quarter of window $1.
corner_fraction() {
    local shot="$WORK/corner-$RANDOM.xwd"
    xwd -id "$1" -silent >"$shot"
    convert "xwd:$shot" -gravity southeast -crop 50%x50%+0+0 +repage -fill white +opaque black \
        -colorspace gray -format "%[fx:mean]" info:
}

window_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# Whether window $1 is lit, and its bottom-right quarter too (at least 0.3 of each); sets LIT and
# CORNER.
lit_to_the_corner() {
    LIT=$(nonblack_fraction "$1")
    CORNER=$(corner_fraction "$1")
    at_least "$LIT" 0.3 && at_least "$CORNER" 0.3
}

# $1: label, $2: window, $3: log; resizes $2 to $4 x $5 and checks the saver started afresh there.
check_resize() {
    local label=$1 window=$2 log=$3 w=$4 h=$5
    xdotool windowsize "$window" "$w" "$h"
    wait_for_line "$log" "started: ${w}x$h," "$SAVER" || {
        kill -0 "$SAVER" 2>/dev/null || fail "$label: vorla ended after the resize to ${w}x$h"
        fail "$label: no start-up at ${w}x$h"
    }
    [ "$(window_size "$window")" = "${w}x$h" ] || fail "$label: the window is $(window_size "$window")"
    wait_until lit_to_the_corner "$window" ||
        fail "$label: only $LIT of the ${w}x$h window is lit, $CORNER of its bottom-right quarter"
    echo "$label: ${w}x$h, $LIT lit, bottom-right quarter $CORNER"
}

# Shrinks to 1 x 1, unmaps, maps and grows again; the saver stays up and draws at the new size.
check_odd_sizes() {
    local label=$1 window=$2 log=$3
    xdotool windowsize "$window" 1 1
    sleep 0.5
    xdotool windowunmap "$window"
    sleep 0.5
    xdotool windowmap "$window"
    sleep 0.3
    check_resize "$label (after 1x1, unmap, map)" "$window" "$log" 360 280
}

end_saver() {
    local label=$1 log=$2
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 20
    [ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "$label: exit code $CODE after SIGTERM"
    grep -q "closing; teardown ran: 0 device contexts and 0 palettes left" "$log" ||
        fail "$label: the teardown did not run cleanly"
    if grep "image ended" "$log" | grep -qv "0 device contexts and 0 palettes left"; then
        fail "$label: a restart left device contexts or palettes behind"
    fi
}

for presenter in gl cpu; do
    flags=(--gl)
    [ "$presenter" = cpu ] && flags=(--no-gl)

    log="$WORK/w-$presenter.log"
    start_saver_started "w-$presenter" -w --effect smooth "${flags[@]}"
    window=$(saver_window "$SAVER")
    [ -n "$window" ] || fail "w-$presenter: the saver's window did not appear"
    grep -q "presenter $presenter" "$log" || fail "w-$presenter: not the $presenter presenter"
    check_resize "w-$presenter" "$window" "$log" 500 360
    check_resize "w-$presenter" "$window" "$log" 700 520
    check_odd_sizes "w-$presenter" "$window" "$log"
    end_saver "w-$presenter" "$log"

    log="$WORK/id-$presenter.log"
    start_window 400 300
    start_saver_started "id-$presenter" --window-id "$WINDOW" --effect smooth "${flags[@]}"
    grep -q "started: 400x300, presenter $presenter" "$log" || fail "id-$presenter: no start at 400x300"
    check_resize "id-$presenter" "$WINDOW" "$log" 640 480
    check_odd_sizes "id-$presenter" "$WINDOW" "$log"
    end_saver "id-$presenter" "$log"
done
echo PASS
