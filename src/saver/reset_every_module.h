// Every module of the saver and of the emulated platform back to its process-start state, so that a
// test, a benchmark, a fuzz input or a host that starts the saver again (the browser page on a
// resize) starts as a freshly started saver process would. It knows every module of the core, so it
// lies with the window procedure, at the core's top.
#pragma once

// The saver's own modules alone: what a host resets after the saver window's teardown to start the
// saver again on the same platform state (clock, display, settings for this run).
void ResetSaverModules();

// The emulated platform's modules (dialogs, windows, display, kernel), then the saver's.
void ResetEveryModule();
