#!/usr/bin/env bash
# Signals against the saver at any moment. A storm of SIGHUP or SIGTERM (0.3 s of them, as fast as
# the shell sends them, through the running saver's loop and its teardown) ends `-w` and `--root` by
# the signal, never with a crash: the handlers may only note the signal. SIGTERM at a random moment
# 0-150 ms after exec, wherever the start-up is, ends every mode with 143, never 0.
source "$(dirname "$0")/xvfb_common.sh"
source "$(dirname "$0")/../support/signals.sh"
start_xvfb 640x480x24

signal_storms w-hup HUP 129 12 -w
signal_storms w-term TERM 143 6 -w
signal_storms root-hup HUP 129 12 --root
signal_storms root-term TERM 143 6 --root

term_soon_after_exec w 40 -w
term_soon_after_exec s 30 -s --no-gl
term_soon_after_exec root 30 --root
term_soon_after_exec wallpaper 30 --wallpaper
echo PASS
