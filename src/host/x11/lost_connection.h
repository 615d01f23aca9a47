// A broken connection to the X server (the server ended, or closed the connection) ends the process
// with one line on stderr and exit status 2, in every mode. Xlib's own handler would exit with 1,
// which for the setup dialog is the code of OK.
#pragma once

namespace vorla::host::x11 {

// Exit status of a process whose X connection broke.
constexpr int LostConnectionExitCode = 2;

// Installs the handler for every X connection of the process (Xlib keeps one for all), replacing
// whatever handler a library installed before. Call it after the libraries have opened their
// connections (SDL_Init, the dialog's display).
void EndProcessOnLostXConnection();

} // namespace vorla::host::x11
