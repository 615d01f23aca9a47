// The signals a live session answers: SIGTERM (xscreensaver's way of stopping a hack), SIGINT and
// SIGHUP end it, SIGUSR1 asks for the stats line (with --stats), SIGCONT says the process was
// stopped. The handlers only note the signal in a volatile sig_atomic_t and write one byte to a
// self-pipe whose read end the host's wait watches; everything else (the teardown, the stats line,
// the fresh frame) runs in the session's loop. Once the session is torn down, the process ends by
// the signal that ended it, with its default action (status 128 + N in a shell: 143 for SIGTERM).
//
// Until CatchSessionSignals the signals keep the actions the process started with (a signal before
// then ends the process at once: nothing needs tearing down yet). The state is the process's, as
// signal dispositions are.
#pragma once

namespace vorla::loop {

// Installs the handlers and makes the self-pipe (once per process; later calls only add SIGUSR1).
// A signal the parent ignored stays ignored. withStats: SIGUSR1 asks for the stats line; without
// it SIGUSR1 keeps its action.
void CatchSessionSignals(bool withStats);

// The self-pipe's read end (-1 before CatchSessionSignals): readable once a signal came.
int SignalWakeFd();
// Reads the self-pipe empty (after a wait it woke).
void DrainSignalWakes();

// The first of SIGTERM, SIGINT and SIGHUP that came, or 0.
int EndSignal();
// Whether SIGUSR1 (SIGCONT) came since the last call.
bool TakeStatsRequest();
bool TakeContinued();

// Ends the process by EndSignal(), if one came, with the signal's default action; otherwise returns.
// Call once everything is torn down.
void EndByEndSignal();

} // namespace vorla::loop
