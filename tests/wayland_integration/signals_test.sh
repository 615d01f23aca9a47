#!/usr/bin/env bash
# vorla's own Wayland host on headless sway ends by the signal as the SDL/X11 host does: a storm of
# SIGHUP or SIGTERM through its loop and teardown ends -s and --wallpaper with 129 or 143 after the
# teardown, and SIGTERM 0-150 ms after exec ends them with 143.
source "$(dirname "$0")/wayland_common.sh"
require_tools sway swaymsg
source "$(dirname "$0")/../support/signals.sh"
start_sway 1
user_run
RUN_PREFIX=("${USER_RUN[@]}")

signal_storms s-hup HUP 129 6 -s --no-gl
signal_storms s-term TERM 143 4 -s --no-gl
signal_storms wallpaper-hup HUP 129 4 --wallpaper --no-gl
term_soon_after_exec s 30 -s --no-gl
term_soon_after_exec wallpaper 20 --wallpaper --no-gl
echo PASS
