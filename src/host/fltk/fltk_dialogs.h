// The Linux setup dialog: the emulated dialogs of platform/emu shown as real FLTK widgets.
#pragma once

// Runs the saver's configuration mode: RegisterDialogClasses, then the setup dialog 2003 with
// ScreenSaverConfigureDialog, shown through FLTK. Returns the dialog's result (1 OK, 0 Cancel, -1
// when it could not be shown), which the caller makes the exit code. A process that exits while the
// dialog is open (a library giving up) exits with 2, never with OK's 1.
int RunConfigureMode();

// Makes every modal dialog of the emulated platform show as an FLTK window from now on: opens the
// display, takes the dialog units from the dialog font and creates the emulated screen (a palette
// display the size of the real one) when there is none. False when no display can be opened.
bool InstallFltkDialogs();
