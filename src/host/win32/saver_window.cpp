#include "host/win32/saver_window.h"

#include "host/win32/display.h"
#include "host/win32/win32_presenter.h"
#include "platform/emu/gdi.h"
#include "platform/scrnsave.h"

#include <wtsapi32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorla::host::win32 {
namespace {

// The class name under which Windows knows a running screen saver.
constexpr char SaverClassName[] = "WindowsScreenSaverClass";
// A mouse movement of more than this many pixels from where the saver started ends it.
constexpr LONG MouseSlack = 4;

// ---- Whether anybody can see the saver: Windows tells of a locked session and of the monitor
// turned off; a hidden or minimised window (or preview parent) shows nothing either. Meanwhile the
// saver animates as ever, and the whole window is drawn afresh once it can be seen again.

// GUID_CONSOLE_DISPLAY_STATE: the console's monitor off (0), on (1) or dimmed (2).
constexpr GUID ConsoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

struct VisibilityState {
    bool sessionLocked = false;
    bool displayOff = false;
    bool seenLast = true;
    bool sessionWatched = false;
    HPOWERNOTIFY displayWatch = nullptr;
};

// What the library keeps of the one saver window while it runs: RunSaver owns it, and the window's
// procedures reach it through the window (GWLP_USERDATA, from its creation parameter).
struct SaverHost {
    HWND window = nullptr;
    HWND previewParent = nullptr;
    bool fullScreen = true;
    bool closing = false;
    POINT startCursor{0, 0};
    SIZE size{0, 0}; // the window's size in the pixels the process sees
    VisibilityState visibility;
    WindowPresenter presenter; // where the emulated display serves
};

// Null before the window's WM_NCCREATE.
SaverHost* HostOf(HWND window) {
    return reinterpret_cast<SaverHost*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
}

void WatchVisibility(VisibilityState& visibility, HWND window) {
    visibility.sessionWatched = ::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) != FALSE;
    visibility.displayWatch =
        ::RegisterPowerSettingNotification(window, &ConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void StopWatchingVisibility(VisibilityState& visibility, HWND window) {
    if (visibility.sessionWatched) ::WTSUnRegisterSessionNotification(window);
    if (visibility.displayWatch) ::UnregisterPowerSettingNotification(visibility.displayWatch);
    visibility.sessionWatched = false;
    visibility.displayWatch = nullptr;
}

// Takes note of what a message says about the session and the monitor.
void NoteVisibilityMessage(VisibilityState& visibility, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WTSSESSION_CHANGE) {
        if (wParam == WTS_SESSION_LOCK) visibility.sessionLocked = true;
        if (wParam == WTS_SESSION_UNLOCK) visibility.sessionLocked = false;
    } else if (message == WM_POWERBROADCAST && wParam == PBT_POWERSETTINGCHANGE && lParam != 0) {
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
        if (::IsEqualGUID(setting->PowerSetting, ConsoleDisplayState) &&
            setting->DataLength >= sizeof(DWORD)) {
            DWORD state = 1;
            std::memcpy(&state, setting->Data, sizeof state);
            visibility.displayOff = state == 0;
        }
    }
}

// Whether a present now would be seen.
bool Seen(const VisibilityState& visibility, HWND window) {
    if (visibility.sessionLocked || visibility.displayOff) return false;
    if (!::IsWindowVisible(window) || ::IsIconic(window)) return false;
    const HWND top = ::GetAncestor(window, GA_ROOT);
    return top == nullptr || !::IsIconic(top);
}

// Every message reaches ScreenSaverProc unchanged; the host only learns the window's handle first,
// so that the emulated display can place it before its WM_CREATE runs.
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* host = static_cast<SaverHost*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
        host->window = window;
        SetEmulatedOrigin(window);
    }
    if (SaverHost* host = HostOf(window)) {
        if (message == WM_DESTROY) StopWatchingVisibility(host->visibility, window);
        NoteVisibilityMessage(host->visibility, message, wParam, lParam);
    }
    return ScreenSaverProc(window, message, wParam, lParam);
}

void CloseSaver(SaverHost& host, HWND window) {
    if (host.closing) return;
    host.closing = true;
    ::PostMessageA(window, WM_CLOSE, 0, 0);
}

bool MovedBeyondSlack(const SaverHost& host) {
    POINT now;
    if (!::GetCursorPos(&now)) return false;
    return std::labs(now.x - host.startCursor.x) > MouseSlack ||
           std::labs(now.y - host.startCursor.y) > MouseSlack;
}

// The display refresh interval in milliseconds (60 Hz when the system does not say).
DWORD FrameInterval() {
    HDC screen = ::GetDC(nullptr);
    int refresh = ::GetDeviceCaps(screen, VREFRESH);
    ::ReleaseDC(nullptr, screen);
    if (refresh <= 1 || refresh > 500) refresh = 60;
    return static_cast<DWORD>(1000 / refresh);
}

// The DPI awareness the process runs with, as its manifest asked: "per-monitor-v2" draws in the
// screen's own pixels. The functions exist from Windows 10 1607 on, so they are looked up.
const char* DpiAwarenessName() {
    using GetContext = HANDLE(WINAPI*)();
    using AreEqual = BOOL(WINAPI*)(HANDLE, HANDLE);
    using GetAwareness = int(WINAPI*)(HANDLE);
    HMODULE user = ::GetModuleHandleA("user32.dll");
    if (user == nullptr) return "unknown";
    auto find = [user](const char* name) {
        return reinterpret_cast<void (*)()>(::GetProcAddress(user, name));
    };
    const auto get = reinterpret_cast<GetContext>(find("GetThreadDpiAwarenessContext"));
    const auto equal = reinterpret_cast<AreEqual>(find("AreDpiAwarenessContextsEqual"));
    const auto awareness = reinterpret_cast<GetAwareness>(find("GetAwarenessFromDpiAwarenessContext"));
    if (get == nullptr || equal == nullptr || awareness == nullptr) return "unknown";
    const HANDLE context = get();
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    if (equal(context, perMonitorV2)) return "per-monitor-v2";
    switch (awareness(context)) {
    case 0:
        return "unaware";
    case 1:
        return "system";
    case 2:
        return "per-monitor";
    default:
        return "unknown";
    }
}

// Diagnostics for measurements: VORLA_PRESENT_LOG names a file that gets the presenter's figures,
// rewritten about once a second while the saver runs (a benchmark reads two versions of it to count
// the frames between them) and once more at the end.
constexpr LONGLONG PresentLogEveryMs = 1000;
constexpr UINT WatchIntervalMs = 250;

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void WritePresentLog(const SaverHost& host, double uptime) {
    char path[MAX_PATH];
    if (::GetEnvironmentVariableA("VORLA_PRESENT_LOG", path, sizeof path) == 0) return;
    const PresentStatistics& s = host.presenter.Statistics();
    char temporary[MAX_PATH + 8];
    std::snprintf(temporary, sizeof temporary, "%s.new", path);
    if (FILE* file = std::fopen(temporary, "w")) {
        std::fprintf(file,
                     "frames %ld seconds %.6f fullFrames %ld fullSeconds %.6f msPerFullFrame %.3f "
                     "animatePalette %ld processCpu %.3f uptime %.3f unseenFrames %ld window %ldx%ld "
                     "dpiAwareness %s kernel %s\n",
                     s.frames, s.seconds, s.fullFrames, s.fullSeconds,
                     s.fullFrames > 0 ? 1000.0 * s.fullSeconds / static_cast<double>(s.fullFrames) : 0.0,
                     UsingEmulatedDisplay() ? vorla::emu::GetGdiCounters().animatePalette : -1L,
                     ProcessCpuSeconds(), uptime, s.unseenFrames, host.size.cx, host.size.cy,
                     DpiAwarenessName(), RecolourKernelInUse());
        const bool written = std::fclose(file) == 0;
        if (!written || !::MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) ::DeleteFileA(temporary);
    }
}

} // namespace

int RunSaver(HWND previewParent) {
    SaverHost host;
    host.previewParent = previewParent;
    host.fullScreen = previewParent == nullptr;

    RECT area;
    DWORD style;
    DWORD exStyle;
    if (host.fullScreen) {
        area.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        area.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        area.right = area.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
        area.bottom = area.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
        // Shown once created, so that it is the foreground window (and its palette the foreground
        // palette) when the first WM_ERASEBKGND starts the saver.
        style = WS_POPUP;
        exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
        ::GetCursorPos(&host.startCursor);
    } else {
        ::GetClientRect(previewParent, &area);
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        exStyle = 0;
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    host.size = SIZE{width, height};

    // The emulated display exists before the window, whose WM_CREATE already asks for the screen.
    if (WantEmulatedDisplay())
        BindEmulatedDisplay(width, height);
    else
        BindRealDisplay();

    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_DBLCLKS;
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.hInstance = hMainInstance;
    windowClass.hIcon = ::LoadIconA(hMainInstance, MAKEINTRESOURCEA(100));
    windowClass.hCursor = nullptr;       // hidden
    windowClass.hbrBackground = nullptr; // the system never erases the saver's picture
    windowClass.lpszClassName = SaverClassName;
    if (!::RegisterClassA(&windowClass)) return 1;

    HWND window = ::CreateWindowExA(exStyle, SaverClassName, "Vorla", style, area.left, area.top, width,
                                    height, previewParent, nullptr, hMainInstance, &host);
    if (window == nullptr) return 0; // refused (the cursor rests in the hot corner): nothing to show
    if (host.fullScreen) {
        ::ShowWindow(window, SW_SHOW);
        ::SetForegroundWindow(window);
        ::SetFocus(window);
    }
    WatchVisibility(host.visibility, window);

    // VORLA_PRESENT_FORMAT=8 or =32 selects one of the slower ways to present, for measurements.
    char format[8];
    if (::GetEnvironmentVariableA("VORLA_PRESENT_FORMAT", format, sizeof format) > 0) {
        if (format[0] == '8')
            host.presenter.SetFormat(PresentFormat::Indexed8);
        else if (format[0] == '3')
            host.presenter.SetFormat(PresentFormat::Lookup32);
    }

    // Presents ride on the messages of the saver's own timer, which come every 10-16 ms: a timer of
    // the host's at the display's pace would only add messages, and under Wine every message costs
    // wineserver requests. The host's timer is a slow watch, for a preview whose parent has gone and
    // taken the saver's window (and its timer) with it.
    const DWORD interval = FrameInterval();
    const UINT_PTR watchTimer = ::SetTimer(nullptr, 0, WatchIntervalMs, nullptr);
    LARGE_INTEGER frequency, lastPresent{}, started;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&started);
    const LONGLONG intervalTicks = frequency.QuadPart * interval / 1000;
    const LONGLONG logTicks = frequency.QuadPart * PresentLogEveryMs / 1000;
    LONGLONG lastLog = started.QuadPart;
    auto uptime = [&](LONGLONG now) {
        return static_cast<double>(now - started.QuadPart) / static_cast<double>(frequency.QuadPart);
    };

    MSG message;
    int exitCode = 0;
    for (;;) {
        const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
        if (got <= 0) {
            exitCode = got == 0 ? static_cast<int>(message.wParam) : 1;
            break;
        }
        const bool watchTick =
            message.hwnd == nullptr && message.message == WM_TIMER && message.wParam == watchTimer;
        if (!watchTick) ::DispatchMessageA(&message);

        if (!host.fullScreen && watchTick && !::IsWindow(host.previewParent)) {
            // The preview's parent went away; our window may have gone with it.
            if (::IsWindow(window))
                ::DestroyWindow(window);
            else
                ::PostQuitMessage(0);
        }
        if (UsingEmulatedDisplay() && ::IsWindow(window)) {
            LARGE_INTEGER now;
            ::QueryPerformanceCounter(&now);
            if (now.QuadPart - lastPresent.QuadPart >= intervalTicks) {
                const bool seen = Seen(host.visibility, window);
                if (seen && !host.visibility.seenLast) {
                    vorla::emu::TakeScreenChanges(); // all of it is drawn afresh
                    ::InvalidateRect(window, nullptr, FALSE);
                } else if (seen) {
                    host.presenter.PresentChanges(window); // what changed while unseen waits until then
                } else {
                    host.presenter.CountUnseenFrame();
                }
                host.visibility.seenLast = seen;
                lastPresent = now;
            }
            if (now.QuadPart - lastLog >= logTicks) {
                WritePresentLog(host, uptime(now.QuadPart));
                lastLog = now.QuadPart;
            }
        }
    }
    if (watchTimer != 0) ::KillTimer(nullptr, watchTimer);
    LARGE_INTEGER ended;
    ::QueryPerformanceCounter(&ended);
    WritePresentLog(host, uptime(ended.QuadPart));
    return exitCode;
}

} // namespace vorla::host::win32

using namespace vorla::host::win32;

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SaverHost* host = HostOf(window); // null for another window, or before the saver window's creation
    const bool fullScreen = host != nullptr && host->fullScreen;
    switch (message) {
    case WM_SETCURSOR:
        if (fullScreen) {
            ::SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_PAINT:
        if (UsingEmulatedDisplay()) {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint); // sends WM_ERASEBKGND: the saver starts on the first
            if (host) host->presenter.PresentAll(window, dc);
            ::EndPaint(window, &paint);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1; // never erased by the system
    case WM_QUERYNEWPALETTE:
        // A real palette display: the saver's palette becomes the foreground palette again, so that
        // its reserved entries get system slots and can be animated.
        if (!UsingEmulatedDisplay()) {
            HDC dc = ::GetDC(window); // the window's own DC, with the saver's palette selected
            HPALETTE palette = static_cast<HPALETTE>(::GetCurrentObject(dc, OBJ_PAL));
            UINT changed = 0;
            if (palette != nullptr && palette != ::GetStockObject(DEFAULT_PALETTE)) {
                ::SelectPalette(dc, palette, FALSE);
                changed = ::RealizePalette(dc);
            }
            ::ReleaseDC(window, dc);
            return changed != 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (fullScreen && MovedBeyondSlack(*host)) CloseSaver(*host, window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (fullScreen) CloseSaver(*host, window);
        return 0;
    case WM_ACTIVATEAPP:
        if (fullScreen && wParam == FALSE) CloseSaver(*host, window);
        break;
    case WM_ACTIVATE:
        if (fullScreen && LOWORD(wParam) == WA_INACTIVE) CloseSaver(*host, window);
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_SCREENSAVE) return FALSE; // already running
        if (fullScreen && (wParam & 0xFFF0) == SC_CLOSE) {
            CloseSaver(*host, window);
            return 0;
        }
        break;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}
