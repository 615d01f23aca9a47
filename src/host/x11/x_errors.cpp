/*
 * Sorts X errors as they arrive: HandleXError walks the live traps from the innermost outwards and
 * leaves the error with the first one on the same display, or else in the one pending note that
 * TakeXError empties. The chain runs through the traps themselves, so they must be destroyed in
 * the reverse order of construction.
 */
#include "host/x11/x_errors.h"

#include <cstdio>

namespace vorla::host::x11 {
namespace {

XErrorTrap* innermostTrap = nullptr;
bool pendingSeen = false;
XErrorNote pending;

XErrorNote NoteOf(Display* display, const XErrorEvent& event) {
    XErrorNote note;
    note.code = event.error_code;
    note.major = event.request_code;
    note.minor = event.minor_code;
    note.resource = event.resourceid;
    // A local look-up in Xlib's error database: no request.
    char text[160] = {};
    XGetErrorText(display, event.error_code, text, sizeof text);
    note.text = text[0] ? text : "error " + std::to_string(event.error_code);
    return note;
}

} // namespace

int HandleXError(Display* display, XErrorEvent* event) {
    for (XErrorTrap* trap = innermostTrap; trap; trap = trap->outer_) {
        if (trap->display_ != display) continue;
        // A BadWindow followed by a BadDrawable leaves BadWindow in first_.
        if (!trap->failed_) trap->first_ = NoteOf(display, *event);
        trap->failed_ = true;
        return 0;
    }
    if (!pendingSeen) pending = NoteOf(display, *event);
    pendingSeen = true;
    return 0;
}

std::string XErrorNote::Describe() const {
    return text + ", request " + std::to_string(major) + "." + std::to_string(minor) + " on resource 0x" +
           [](unsigned long v) {
               char hex[24];
               std::snprintf(hex, sizeof hex, "%lx", v);
               return std::string(hex);
           }(resource);
}

void InstallXErrorHandler() {
    XSetErrorHandler(HandleXError);
}

bool TakeXError(XErrorNote* note) {
    if (!pendingSeen) return false;
    *note = pending;
    pendingSeen = false;
    pending = XErrorNote{};
    return true;
}

XErrorTrap::XErrorTrap(Display* display) : display_(display), outer_(innermostTrap) {
    // Errors arrive late, so the sync comes before the trap joins the chain: those still due go to
    // an outer trap or to pending.
    if (display_) XSync(display_, False);
    innermostTrap = this;
}

XErrorTrap::~XErrorTrap() {
    // The trap is still linked here, so that errors of its last requests find it and not an outer
    // one.
    if (display_) XSync(display_, False);
    innermostTrap = outer_;
}

bool XErrorTrap::Failed() {
    if (display_) XSync(display_, False);
    return failed_;
}

} // namespace vorla::host::x11
