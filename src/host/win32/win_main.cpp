// The saver's entry point on Windows: the screen saver library's role.
#include "host/win32/win32_command_line.h"
#include "host/win32/configure.h"
#include "host/win32/saver_window.h"
#include "platform/scrnsave.h"

#include "platform/windows_headers.h"

HINSTANCE hMainInstance = nullptr;

namespace {

// Exit code of a command line that names no usable mode or window.
constexpr int BadCommandLine = 2;

HWND HandleFromDecimal(uint64_t value) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    using namespace vorla::host::win32;
    hMainInstance = instance;
    const CommandLine parsed = ParseCommandLine(commandLine != nullptr ? commandLine : "");
    switch (parsed.mode) {
    case SaverMode::FullScreen:
        return RunSaver(nullptr);
    case SaverMode::Preview: {
        HWND parent = HandleFromDecimal(parsed.window);
        if (!::IsWindow(parent)) return BadCommandLine;
        return RunSaver(parent);
    }
    case SaverMode::Configure: {
        HWND parent = parsed.hasWindow ? HandleFromDecimal(parsed.window) : nullptr;
        if (parsed.hasWindow && !::IsWindow(parent)) return BadCommandLine;
        return RunConfigure(parent);
    }
    case SaverMode::ChangePassword:
        return 0; // the saver keeps no password of its own
    case SaverMode::Invalid:
        break;
    }
    return BadCommandLine;
}
