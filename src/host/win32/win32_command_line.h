// The screen saver command line as Windows passes it: /s, /p <hwnd>, /c, /c:<hwnd>, nothing (the
// setup dialog), /a. Slash or dash, any case. Pure C++, so that it can be tested anywhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorla::host::win32 {

enum class SaverMode {
    FullScreen,     // /s
    Preview,        // /p <hwnd>: a child of that window
    Configure,      // /c, /c:<hwnd>, or no argument
    ChangePassword, // /a
    Invalid,        // anything else: exit without showing anything
};

struct CommandLine {
    SaverMode mode = SaverMode::Invalid;
    uint64_t window = 0;    // the decimal handle of /p, or of /c:<hwnd>
    bool hasWindow = false; // whether a handle was given
};

// text: the arguments after the program name (WinMain's command line).
CommandLine ParseCommandLine(std::string_view text);

} // namespace vorla::host::win32
