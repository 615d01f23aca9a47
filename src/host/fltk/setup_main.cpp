// vorla-setup: the setup dialog on its own, for trying the FLTK dialogs and for their integration
// tests (not installed; `vorla -c` runs the same code).
#include "host/fltk/fltk_dialogs.h"
#include "platform/win32.h"

#include <cstdio>

int main() {
    if (const std::string error = vorla::emu::SettingsDirectoryError(); !error.empty()) {
        std::fprintf(stderr, "vorla-setup: %s\n", error.c_str());
        return 2;
    }
    return RunConfigureMode();
}
