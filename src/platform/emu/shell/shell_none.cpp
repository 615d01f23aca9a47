// ShellExecuteA in vorla-render.exe, the renderer built for Windows: it shows no dialog, so it never
// opens a link; a call finds no program for it.
#include "platform/emu/shell.h"

#include <cstdint>

namespace vorla::emu {

HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) {
    constexpr intptr_t NoAssociation = 31; // SE_ERR_NOASSOC
    return reinterpret_cast<HINSTANCE>(NoAssociation);
}

int RunningOpeners() {
    return 0;
}

} // namespace vorla::emu
