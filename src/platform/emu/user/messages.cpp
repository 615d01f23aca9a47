// Message delivery: SendMessageA calls the window's procedure at once, PostMessageA queues for the
// host's loop, and DefWindowProcA answers the text messages from the stored text.
#include "platform/emu/user.h"
#include "platform/emu/user/user_internal.h"
#include "platform/emu/user/window_model.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace vorla::emu {
namespace {

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct PostedMessagesState {
    std::deque<PostedMessage> queue;
};
PostedMessagesState Posted;

} // namespace

void detail::ResetPostedMessages() {
    Posted = PostedMessagesState{};
}

void detail::ForgetPostedMessagesFor(HWND window) {
    auto& q = Posted.queue;
    q.erase(
        std::remove_if(q.begin(), q.end(), [window](const PostedMessage& m) { return m.window == window; }),
        q.end());
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w) return 0;
    WNDPROC proc = w->proc; // w may be gone once the procedure returns
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return FALSE;
    Posted.queue.push_back(PostedMessage{window, message, wParam, lParam});
    return TRUE;
}

int DispatchPostedMessages() {
    int delivered = 0;
    // Only what was posted before the call: a procedure that posts again cannot keep the loop busy.
    for (size_t n = Posted.queue.size(); n > 0 && !Posted.queue.empty(); --n) {
        const PostedMessage m = Posted.queue.front();
        Posted.queue.pop_front();
        if (!IsWindow(m.window)) continue;
        SendMessageA(m.window, m.message, m.wParam, m.lParam);
        ++delivered;
    }
    return delivered;
}

int PostedMessageCount() {
    return static_cast<int>(Posted.queue.size());
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w) return 0;
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0) return 0;
        const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        // As on Windows: closing a window that does not handle WM_CLOSE destroys it.
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

} // namespace vorla::emu
