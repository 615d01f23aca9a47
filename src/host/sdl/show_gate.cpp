/*
 * Folds the reasons a window may go unseen into one answer, and holds a change from unseen to
 * seen, or a resume, as a mark until a visible caller takes it.
 */
#include "host/sdl/show_gate.h"

namespace vorla::host::sdl {

bool ShowGate::Visible() const {
    return mapped_ && !obscured_ && !blanked_;
}

void ShowGate::Changed(bool wasVisible) {
    if (!wasVisible && Visible()) fresh_ = true;
}

void ShowGate::SetMapped(bool mapped) {
    const bool was = Visible();
    mapped_ = mapped;
    Changed(was);
}

void ShowGate::SetFullyObscured(bool obscured) {
    const bool was = Visible();
    obscured_ = obscured;
    Changed(was);
}

void ShowGate::SetMonitorBlanked(bool blanked) {
    const bool was = Visible();
    blanked_ = blanked;
    Changed(was);
}

void ShowGate::Resumed() {
    fresh_ = true;
}

// While hidden the mark stays set, so a resume behind another window is not lost.
bool ShowGate::TakeFreshFrameNeeded() {
    if (!fresh_ || !Visible()) return false;
    fresh_ = false;
    return true;
}

} // namespace vorla::host::sdl
