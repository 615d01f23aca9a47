// The screen saver library's default procedure and module instance off Windows. The host decides
// about ending the saver on input through a hook; without one every message goes to DefWindowProcA.
#include "platform/emu/user.h"
#include "platform/emu/user/user_internal.h"
#include "platform/scrnsave.h"

namespace vorla::emu {
namespace {

struct ScreenSaverLibraryState {
    WNDPROC hook = nullptr;
    ScreenSaverDefaultCalls calls;
};
ScreenSaverLibraryState ScreenSaverLibrary;

} // namespace

void detail::ResetScreenSaverLibrary() {
    ScreenSaverLibrary = ScreenSaverLibraryState{};
}

void SetScreenSaverDefaultHook(WNDPROC hook) {
    ScreenSaverLibrary.hook = hook;
}

ScreenSaverDefaultCalls DefScreenSaverProcCalls() {
    return ScreenSaverLibrary.calls;
}

} // namespace vorla::emu

// Not a real module: any non-null value serves, since nothing loads from it off Windows.
HINSTANCE hMainInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace vorla::emu;
    auto& state = ScreenSaverLibrary;
    ++state.calls.calls;
    state.calls.window = window;
    state.calls.message = message;
    state.calls.wParam = wParam;
    state.calls.lParam = lParam;
    if (state.hook) return state.hook(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}
