// How the saver ends on SIGTERM (xscreensaver's way of stopping a hack), SIGINT and SIGHUP: the
// saver's loop ends and its teardown runs, then the process ends by the same signal with its
// default action (status 143, 130 or 129 in a shell), as xscreensaver expects of a hack and as the
// Wayland host ends.
#pragma once

namespace vorla::host {

// Installs the handlers; call once SDL's video is started (SDL's own handlers, which turn the
// signals into its quit event, are chained). A signal the parent ignored stays ignored.
void CatchTerminationSignals();

// The signal that asked the saver to end, or 0.
int TerminationSignal();

// Ends the process by that signal, if one came (after the teardown); otherwise returns.
void EndByTerminationSignal();

} // namespace vorla::host
