// The screen saver library's default procedure off Windows: what ends the saver. A full-screen saver
// ends on a key, a mouse button or a mouse movement of more than a few pixels; an ordinary window on
// Escape or a click; a foreign window (a preview, xscreensaver) or a wallpaper never on input, since
// its input is the owner's business. A WM_CLOSE ends it in every case.
#pragma once

#include "platform/win32.h"

namespace vorla::loop {

enum class ClosePolicy { AnyInput, EscapeOrClick, Never };

// Movements up to this many pixels from the first cursor position do not end the saver.
constexpr int MouseMoveTolerance = 4;

// One session's rules and what they decided.
class ClosingRules {
  public:
    explicit ClosingRules(ClosePolicy policy = ClosePolicy::Never) : policy_(policy) {}
    ~ClosingRules();
    ClosingRules(const ClosingRules&) = delete;
    ClosingRules& operator=(const ClosingRules&) = delete;

    // Makes these rules the emulated DefScreenSaverProc's hook: every message the saver does not
    // consume comes to Handle (until another's Install, or these rules end).
    void Install();
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool CloseRequested() const { return closeRequested_; }
    void RequestClose() { closeRequested_ = true; }
    // Movements count from here (where the pointer rests at the start), not from the first one seen.
    void SetOrigin(POINT origin);

  private:
    void OnMouseMove(LPARAM lParam);

    ClosePolicy policy_;
    bool haveOrigin_ = false; // the first cursor position the saver saw
    POINT origin_{};
    bool closeRequested_ = false;
};

} // namespace vorla::loop
