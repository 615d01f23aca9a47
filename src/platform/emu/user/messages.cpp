// Message delivery and window timers. SendMessageA calls the window's procedure at once,
// PostMessageA queues for the host's loop, and DefWindowProcA answers the text messages from the
// stored text.
//
// Timers run on the tick source. As on the platform the program was made for, a timer fires at most
// every 10 ms, and a timer that fell behind fires once when it is next looked at: WM_TIMER messages
// never pile up. Tick counts are compared by their signed difference, so timers keep running when the
// 32-bit millisecond count wraps.
#include "base/ticks.h"
#include "platform/emu/kernel.h"
#include "platform/emu/user.h"
#include "platform/emu/user/user_internal.h"
#include "platform/emu/user/window_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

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

// ---- timers ----

namespace {

constexpr DWORD TimerMinimumMs = 10;          // USER_TIMER_MINIMUM
constexpr DWORD TimerMaximumMs = 0x7FFFFFFFu; // USER_TIMER_MAXIMUM: keeps due ticks within signed reach

struct Timer {
    uint64_t serial; // tells timers apart while messages are being delivered
    HWND window;
    UINT_PTR id;       // the identifier asked for (WM_TIMER's wParam)
    UINT_PTR returned; // what SetTimer returned (KillTimer accepts it too)
    TIMERPROC proc;
    DWORD period;
    DWORD due;
};

struct TimersState {
    std::vector<Timer> timers; // in creation order, which is the delivery order
    uint64_t nextSerial = 1;
    UINT_PTR nextThreadTimerId = 1;
    bool failNext = false;
    DWORD fixedPeriod = 0; // deterministic runs: every timer's period, when not 0
};
TimersState Timers;

Timer* FindTimer(HWND window, UINT_PTR id) {
    for (Timer& t : Timers.timers) {
        if (t.window == window && t.id == id) return &t;
    }
    for (Timer& t : Timers.timers) {
        if (t.window == window && t.returned == id) return &t;
    }
    return nullptr;
}

Timer* FindSerial(uint64_t serial) {
    for (Timer& t : Timers.timers) {
        if (t.serial == serial) return &t;
    }
    return nullptr;
}

bool IsDue(const Timer& t, DWORD now) {
    return !TickBefore(now, t.due);
}

} // namespace

void detail::ResetTimers() {
    Timers = TimersState{};
}

void detail::ForgetTimersOf(HWND window) {
    auto& v = Timers.timers;
    v.erase(std::remove_if(v.begin(), v.end(), [window](const Timer& t) { return t.window == window; }),
            v.end());
}

void FailNextSetTimer() {
    Timers.failNext = true;
}

void SetFixedTimerPeriod(DWORD ms) {
    Timers.fixedPeriod = ms;
}

// A window timer answers with its identifier (1 for identifier 0, since 0 means failure); a timer
// without a window gets a new identifier unless it names one of its own. Setting an existing timer
// again restarts it with the new period.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (Timers.failNext) {
        Timers.failNext = false;
        return 0;
    }
    if (window && !IsWindow(window)) return 0;
    const DWORD period =
        Timers.fixedPeriod ? Timers.fixedPeriod : std::clamp<DWORD>(elapseMs, TimerMinimumMs, TimerMaximumMs);
    const DWORD now = GetTickCount();
    if (Timer* existing = (window || id) ? FindTimer(window, id) : nullptr) {
        existing->period = period;
        existing->proc = proc;
        existing->due = now + period;
        return existing->returned;
    }
    Timer t{};
    t.serial = Timers.nextSerial++;
    t.window = window;
    if (window) {
        t.id = id;
        t.returned = id ? id : 1;
    } else {
        t.id = t.returned = Timers.nextThreadTimerId++;
    }
    t.proc = proc;
    t.period = period;
    t.due = now + period;
    Timers.timers.push_back(t);
    return t.returned;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    Timer* t = FindTimer(window, id);
    if (!t) return FALSE;
    Timers.timers.erase(Timers.timers.begin() + (t - Timers.timers.data()));
    return TRUE;
}

namespace {

// Delivers the timers for which isDue holds at tick now; each falls due again a period after now.
template <typename DueTest> int DeliverTimers(DWORD now, DueTest isDue) {
    std::vector<uint64_t> due;
    for (const Timer& t : Timers.timers) {
        if (isDue(t)) due.push_back(t.serial);
    }
    int delivered = 0;
    for (uint64_t serial : due) {
        // An earlier message may have killed or restarted this timer.
        Timer* t = FindSerial(serial);
        if (!t || !isDue(*t)) continue;
        t->due = now + t->period;
        const Timer fired = *t; // t may move once the procedure runs
        ++delivered;
        if (fired.proc)
            fired.proc(fired.window, WM_TIMER, fired.id, now);
        else if (fired.window)
            SendMessageA(fired.window, WM_TIMER, fired.id, 0);
    }
    return delivered;
}

} // namespace

int DeliverDueTimers() {
    // The next expiry counts from now: a late timer fires once, not once per missed period.
    const DWORD now = GetTickCount();
    return DeliverTimers(now, [now](const Timer& t) { return IsDue(t, now); });
}

int DeliverTimersDueAt(DWORD tick) {
    return DeliverTimers(tick, [tick](const Timer& t) { return t.due == tick; });
}

bool NextTimerDue(DWORD* tick) {
    if (Timers.timers.empty()) return false;
    const DWORD now = GetTickCount();
    const Timer* earliest = &Timers.timers.front();
    for (const Timer& t : Timers.timers) {
        if (TickDifference(t.due, now) < TickDifference(earliest->due, now)) earliest = &t;
    }
    if (tick) *tick = earliest->due;
    return true;
}

bool NextTimerDueAfter(DWORD from, DWORD* tick) {
    if (Timers.timers.empty()) return false;
    // Forward distance from the tick after from: 0 for a timer due at from + 1.
    auto ahead = [from](const Timer& t) { return t.due - from - 1u; };
    const Timer* earliest = &Timers.timers.front();
    for (const Timer& t : Timers.timers) {
        if (ahead(t) < ahead(*earliest)) earliest = &t;
    }
    if (tick) *tick = earliest->due;
    return true;
}

int ActiveTimerCount() {
    return static_cast<int>(Timers.timers.size());
}

} // namespace vorla::emu
