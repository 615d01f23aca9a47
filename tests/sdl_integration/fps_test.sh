#!/usr/bin/env bash
# -fps draws frames per second and the CPU share over the picture in the bottom-left corner, with
# every presenter, and only when asked.
source "$(dirname "$0")/xvfb_common.sh"
start_xvfb 800x600x24

# Distinct colours in the overlay's box (bottom-left) of window $1.
box_colours() {
    local shot="$WORK/box-$RANDOM.xwd" h
    xwd -id "$1" -silent >"$shot"
    h=$(convert "xwd:$shot" -format "%h" info:)
    # The box of a window up to 800 pixels high: 4 pixels in, 15 high, about 130 wide.
    convert "xwd:$shot" -crop "120x13+6+$((h - 18))" +repage -format "%k" info:
}

# Whether the box of window $1 shows the overlay (two colours: black and white) or, for $2 = none,
# the picture (more); sets COLOURS.
box_shows() {
    COLOURS=$(box_colours "$1")
    if [ "$2" = none ]; then [ "$COLOURS" -gt 2 ]; else [ "$COLOURS" = 2 ]; fi
}

for case in "cpu --no-gl -fps" "gl --gl --fps" "none --no-gl"; do
    read -r label flags <<<"$case"
    log="$WORK/$label.log"
    # shellcheck disable=SC2086
    start_saver_started "$label" -w --effect smooth $flags
    window=$(saver_window "$SAVER")
    [ -n "$window" ] || fail "$label: no window"
    wait_until box_shows "$window" "$label" # the first figures come after a second
    colours=$COLOURS
    if [ "$label" = none ]; then
        [ "$colours" -gt 2 ] || fail "without -fps the corner shows only $colours colours"
    else
        grep -q "presenter $label" "$log" || fail "$label: not the $label presenter"
        [ "$colours" = 2 ] || fail "$label: the overlay's box has $colours colours, not black and white"
    fi
    echo "$label: $colours colours in the bottom-left box"
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 20
    [ "$CODE" = "$ENDED_BY_SIGTERM" ] || fail "$label: exit code $CODE"
done
echo PASS
