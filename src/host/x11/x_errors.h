// The process's X error handler. Xlib keeps one handler for every connection (SDL's, the saver's
// own, the setup dialog's), and its default prints the error and exits with status 1, which for the
// setup dialog is the code of OK. With this one installed no error reaches it: an error is only
// recorded (Xlib allows no requests inside the handler), and the caller decides what it means when
// it takes it. Requests that may fail on purpose run inside an XErrorTrap, whose errors are its own.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace vorla::host::x11 {

// What the X server refused.
struct XErrorNote {
    int code = 0;  // BadWindow, BadValue, ...
    int major = 0; // the request's opcodes
    int minor = 0;
    unsigned long resource = 0;
    std::string text; // as Xlib names the error, e.g. "BadValue (integer parameter out of range ...)"
    std::string Describe() const;
};

// Installs the handler, replacing whatever handler a library installed before. Call it before the
// first X call and again after a library that installs its own (SDL's video init).
void InstallXErrorHandler();

// The first error that arrived outside every trap since the last call; false when none did.
bool TakeXError(XErrorNote* note);

// Errors of display's requests made during the trap's life are the trap's, not TakeXError's.
// Traps nest; the innermost one of a display gets its errors.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display); // earlier requests' errors arrive first: not the trap's
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for every request made so far to be answered; true when any of them was refused.
    bool Failed();
    const XErrorNote& First() const { return first_; }

  private:
    friend int HandleXError(Display*, XErrorEvent*);
    Display* display_;
    XErrorTrap* outer_;
    bool failed_ = false;
    XErrorNote first_;
};

} // namespace vorla::host::x11
