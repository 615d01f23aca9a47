// Whether anybody can see the saver's window, from what the window system and the process's own
// life tell: no re-colouring and no present while the window is unmapped or fully covered, while the
// monitor is blanked, or while the process was stopped. The saver's animation keeps running on its
// clock meanwhile; what changed collects until the window can be seen again, and then one fresh
// whole frame is shown.
#pragma once

namespace vorla::host::sdl {

class ShowGate {
  public:
    // The window is mapped (on the screen, for a foreign window: viewable) or not.
    void SetMapped(bool mapped);
    // The X server says the window is fully covered by others (or, false, partly or not at all).
    void SetFullyObscured(bool obscured);
    // The monitor is blanked by its power saving (standby, suspend or off), or on again.
    void SetMonitorBlanked(bool blanked);
    // The process was stopped and has just been continued: whatever the window shows is old.
    void Resumed();

    // Whether a present now would be seen.
    bool Visible() const;
    // True once after the window became visible again (or the process resumed) while it is visible:
    // the next present is to show the whole window, fresh, at once.
    bool TakeFreshFrameNeeded();

  private:
    void Changed(bool wasVisible);

    bool mapped_ = true;
    bool obscured_ = false;
    bool blanked_ = false;
    bool fresh_ = false;
};

} // namespace vorla::host::sdl
