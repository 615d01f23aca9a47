// The emulated windows, for the emulation's own areas (dialogs and controls build on it) and for hosts
// that show the model: every window's handle, parent, place, procedure, class, styles, id, text and
// enabled flag, plus a slot where another area hangs its own state (a control's value, a dialog's
// procedure).
//
// A window has no non-client area: its window rectangle is its client rectangle, placed in its
// parent's client coordinates. Top-level windows are children of the desktop, whose client
// coordinates are screen coordinates.
//
// Text follows Win32: SetWindowTextA/GetWindowTextA send WM_SETTEXT/WM_GETTEXT, which DefWindowProcA
// answers from the stored text, so a procedure that handles neither hands them to DefWindowProcA.
// A window created without a procedure is handled by DefWindowProcA alone.
#pragma once

#include "platform/emu/win32_types.h"

#include <memory>
#include <string>
#include <vector>

namespace vorla::emu {

struct EmuWindow {
    HWND handle = nullptr;
    HWND parent = nullptr; // the desktop for top-level windows; NULL for the desktop itself
    RECT rect{};           // in the parent's client coordinates
    WNDPROC proc = nullptr;
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0; // the control id of a child window
    std::string text;
    bool enabled = true;
    bool visible = false;
    bool destroying = false;     // WM_DESTROY has been sent; the handle goes away when it returns
    std::vector<HWND> children;  // in creation order (which is also the tab order of dialogs)
    std::shared_ptr<void> extra; // owned by the area that created the window (dialogs, controls)
    LONG_PTR userData = 0;       // free for the window's procedure
};

struct WindowCreateParams {
    HWND parent = nullptr; // NULL: a top-level window (child of the desktop)
    RECT rect{};           // in the parent's client coordinates
    WNDPROC proc = nullptr;
    const char* className = "";
    const char* text = "";
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    LPARAM createParam = 0;      // CREATESTRUCTA::lpCreateParams of WM_CREATE
    std::shared_ptr<void> extra; // set before WM_CREATE is sent, so the procedure can use it
};

// Creates a window and sends it WM_CREATE (lParam: a CREATESTRUCTA). When the procedure answers -1 the
// window is destroyed again (WM_DESTROY is sent) and NULL is returned. NULL too for a parent that is
// not a window. The window is visible when its style has WS_VISIBLE.
HWND CreateWindowInternal(const WindowCreateParams& params);

// The window of a handle, or nullptr for a handle that is not (or no longer) a window. The pointer
// stays valid until the window is destroyed.
EmuWindow* WindowFromHandle(HWND window);

// The direct children of a window, in creation order (a copy: safe to use while destroying them).
std::vector<HWND> ChildWindows(HWND parent);

// The first direct child with this control id, or NULL.
HWND ChildWindowById(HWND parent, int id);

// Every window in creation order, the desktop first (hosts that show the model walk it).
std::vector<HWND> AllWindows();

} // namespace vorla::emu
