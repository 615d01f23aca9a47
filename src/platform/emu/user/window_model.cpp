// The window table: creation and destruction (with WM_CREATE and WM_DESTROY), the desktop, the
// parent chain that places every window on the screen, and ResetUser, which returns the table and
// everything that hangs on its windows to the process-start state.
#include "base/wrap_math.h"
#include "platform/emu/user.h"
#include "platform/emu/user/user_internal.h"
#include "platform/emu/user/window_model.h"

#include <algorithm>
#include <map>

namespace vorla::emu {
namespace {

constexpr uintptr_t DesktopValue = 0x10000;
constexpr uintptr_t HandleStep = 4;
constexpr int DefaultDesktopWidth = 640;
constexpr int DefaultDesktopHeight = 480;

HWND AsHandle(uintptr_t value) {
    return reinterpret_cast<HWND>(value);
}
uintptr_t HandleValue(HWND window) {
    return reinterpret_cast<uintptr_t>(window);
}

struct WindowsState {
    // Keyed by handle value; handles only grow, so the map's order is the creation order.
    std::map<uintptr_t, std::unique_ptr<EmuWindow>> windows;
};
WindowsState Windows;

// Handles are never reused, not even across ResetUser, so a stale handle never names a new window.
uintptr_t NextHandleValue = DesktopValue + HandleStep;

// The display's size, told by the GDI emulation; not part of the windows' state.
struct DesktopSizeState {
    int width = DefaultDesktopWidth;
    int height = DefaultDesktopHeight;
};
DesktopSizeState DesktopSize;

RECT DesktopRect() {
    return RECT{0, 0, DesktopSize.width, DesktopSize.height};
}

void EnsureDesktop() {
    if (!Windows.windows.empty()) return;
    auto desktop = std::make_unique<EmuWindow>();
    desktop->handle = AsHandle(DesktopValue);
    desktop->rect = DesktopRect();
    desktop->className = "#32769";
    desktop->style = WS_POPUP | WS_VISIBLE;
    desktop->visible = true;
    Windows.windows.emplace(DesktopValue, std::move(desktop));
}

} // namespace

HWND detail::DesktopHandle() {
    return AsHandle(DesktopValue);
}

void detail::ResetWindows() {
    // The old windows are let go only once the table is consistent again: an extension's destructor
    // may look windows up.
    WindowsState old = std::move(Windows);
    Windows = WindowsState{};
    EnsureDesktop();
    old.windows.clear();
}

// Area by area, the windows last: the timers, posted messages and capture of the other areas belong
// to windows and go first.
void ResetUser() {
    detail::ResetTimers();
    detail::ResetPostedMessages();
    detail::ResetCursor();
    detail::ResetScreenSaverLibrary();
    detail::ResetWindows();
}

EmuWindow* WindowFromHandle(HWND window) {
    EnsureDesktop();
    auto it = Windows.windows.find(HandleValue(window));
    return it == Windows.windows.end() ? nullptr : it->second.get();
}

std::vector<HWND> ChildWindows(HWND parent) {
    EmuWindow* w = WindowFromHandle(parent);
    return w ? w->children : std::vector<HWND>{};
}

HWND ChildWindowById(HWND parent, int id) {
    EmuWindow* w = WindowFromHandle(parent);
    if (!w) return nullptr;
    for (HWND child : w->children) {
        if (EmuWindow* c = WindowFromHandle(child); c && c->id == id) return child;
    }
    return nullptr;
}

std::vector<HWND> AllWindows() {
    EnsureDesktop();
    std::vector<HWND> all;
    all.reserve(Windows.windows.size());
    for (const auto& entry : Windows.windows) all.push_back(entry.second->handle);
    return all;
}

HWND CreateWindowInternal(const WindowCreateParams& params) {
    HWND parentHandle = params.parent ? params.parent : detail::DesktopHandle();
    EmuWindow* parent = WindowFromHandle(parentHandle);
    if (!parent || parent->destroying) return nullptr;

    auto window = std::make_unique<EmuWindow>();
    const uintptr_t value = NextHandleValue;
    NextHandleValue += HandleStep;
    window->handle = AsHandle(value);
    window->parent = parentHandle;
    window->rect = params.rect;
    window->proc = params.proc;
    window->className = params.className ? params.className : "";
    window->text = params.text ? params.text : "";
    window->style = params.style;
    window->exStyle = params.exStyle;
    window->id = params.id;
    window->enabled = (params.style & WS_DISABLED) == 0;
    window->visible = (params.style & WS_VISIBLE) != 0;
    window->extra = params.extra;
    HWND handle = window->handle;
    parent->children.push_back(handle);
    Windows.windows.emplace(value, std::move(window));

    CREATESTRUCTA create{};
    create.lpCreateParams = reinterpret_cast<LPVOID>(params.createParam);
    create.hwndParent = parentHandle;
    create.x = params.rect.left;
    create.y = params.rect.top;
    create.cx = WrapSub(params.rect.right, params.rect.left);
    create.cy = WrapSub(params.rect.bottom, params.rect.top);
    create.style = static_cast<LONG>(params.style);
    create.lpszName = params.text;
    create.lpszClass = params.className;
    create.dwExStyle = params.exStyle;
    const LRESULT answer = SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (answer == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The procedure may have destroyed its own window while it was being created.
    return IsWindow(handle) ? handle : nullptr;
}

HWND CreateEmuWindow(HWND parent, const RECT& rect, WNDPROC proc, LPARAM createParam) {
    WindowCreateParams params;
    params.parent = parent;
    params.rect = rect;
    params.proc = proc;
    params.className = "VorlaWindow";
    params.style = (parent && parent != detail::DesktopHandle() ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
    params.createParam = createParam;
    return CreateWindowInternal(params);
}

// As on Windows: the window gets WM_DESTROY first, then its children are destroyed (each getting its
// own WM_DESTROY before its children), and the handle is gone when the call returns.
BOOL DestroyWindow(HWND window) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w || window == detail::DesktopHandle()) return FALSE;
    if (w->destroying) return TRUE; // already on its way (called again from its WM_DESTROY)
    w->destroying = true;
    detail::ForgetCaptureOf(window);
    SendMessageA(window, WM_DESTROY, 0, 0);
    for (HWND child : ChildWindows(window)) DestroyWindow(child);
    // Whatever WM_DESTROY set up for the window goes with it.
    detail::ForgetCaptureOf(window);
    detail::ForgetTimersOf(window);
    detail::ForgetPostedMessagesFor(window);

    w = WindowFromHandle(window);
    if (!w) return TRUE; // the whole table went away meanwhile (ResetUser from a procedure)
    if (EmuWindow* parent = WindowFromHandle(w->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    // Out of the table first, then freed, for the same reason as in ResetWindows.
    auto node = Windows.windows.extract(HandleValue(window));
    node = {};
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return window && WindowFromHandle(window) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    EnsureDesktop();
    return detail::DesktopHandle();
}

HWND GetParent(HWND window) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w || w->parent == detail::DesktopHandle()) return nullptr;
    return w->parent;
}

void SetDesktopSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        width = DefaultDesktopWidth;
        height = DefaultDesktopHeight;
    }
    DesktopSize = DesktopSizeState{width, height};
    if (EmuWindow* desktop = WindowFromHandle(detail::DesktopHandle())) desktop->rect = DesktopRect();
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return DesktopSize.width;
    case SM_CYSCREEN:
        return DesktopSize.height;
    default:
        return 0;
    }
}

bool EmuWindowScreenRect(HWND window, RECT* rect) {
    if (!rect) return false;
    if (!window || window == detail::DesktopHandle()) {
        *rect = DesktopRect();
        return true;
    }
    EmuWindow* w = WindowFromHandle(window);
    if (!w) return false;
    RECT r = w->rect;
    for (EmuWindow* p = WindowFromHandle(w->parent); p && p->handle != detail::DesktopHandle();
         p = WindowFromHandle(p->parent)) {
        r.left = WrapAdd(r.left, p->rect.left);
        r.right = WrapAdd(r.right, p->rect.left);
        r.top = WrapAdd(r.top, p->rect.top);
        r.bottom = WrapAdd(r.bottom, p->rect.top);
    }
    *rect = r;
    return true;
}

} // namespace vorla::emu
