// Any eight 32-bit settings through the saver's whole start-up and a few hundred timer messages on a
// tiny palette display with the virtual clock: no sanitizer report, and every pixel shows either a
// colour value of the animated palette (0-234) or the static black. Input: the eight values, then
// optionally the start tick, the milliseconds per timer message and the window size.
#include "fresh_platform.h"
#include "settings/settings_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t Word(const uint8_t* bytes) {
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

void ExpectColourValuesOrBlack() {
    const vorla::emu::ScreenView view = vorla::emu::ViewScreen();
    int owner[256];
    for (int slot = 0; slot < 256; ++slot) owner[slot] = vorla::emu::SystemSlotOwner(slot);
    for (int i = 0; i < view.width * view.height; ++i) {
        const uint8_t slot = view.indices[i];
        const bool colourValue = owner[slot] >= 0 && owner[slot] <= 234;
        if (!colourValue && slot != 0) {
            std::fprintf(stderr, "pixel %d shows slot %d (entry %d)\n", i, slot, owner[slot]);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 32) return 0;
    FreshPlatform();
    for (const SettingDescription& s : Settings) {
        char text[16];
        std::snprintf(text, sizeof text, "%u", Word(bytes + 4 * static_cast<size_t>(s.id)));
        vorla::emu::SetProfileOverride("Screen Saver.Vorla", s.key, text);
    }
    const uint32_t start = size >= 36 ? Word(bytes + 32) : 1000;
    const uint32_t msPerTimer = size >= 38 ? 1 + (bytes[36] | bytes[37] << 8) % 2000 : 10;
    const int width = size >= 39 ? 2 + bytes[38] % 31 : 16;
    const int height = size >= 40 ? 2 + bytes[39] % 23 : 12;

    vorla::emu::UseVirtualClock(start);
    vorla::emu::CreateScreen(width, height, vorla::emu::DisplayMode::Palette8);
    // Away from the screen: on a display this small (0, 0) lies in the hot corner, which refuses to start.
    vorla::emu::SetCursorPosition(-1000, -1000);
    HWND window = vorla::emu::CreateEmuWindow(nullptr, RECT{0, 0, width, height}, ScreenSaverProc);
    if (window == nullptr) std::abort(); // the saver must start
    {
        vorla::emu::SendMessageA(window, WM_ERASEBKGND, 0, 0);
        for (uint32_t k = 1; k <= 300; ++k) {
            vorla::emu::SetVirtualTick(start + k * msPerTimer);
            vorla::emu::SendMessageA(window, WM_TIMER, 0, 0);
        }
        ExpectColourValuesOrBlack();
        vorla::emu::DestroyWindow(window);
    }
    const long live = vorla::emu::LiveAllocations();
    if (live != 0) {
        std::fprintf(stderr, "%ld blocks still allocated after the saver window was destroyed\n", live);
        std::abort();
    }
    vorla::emu::DestroyScreen();
    return 0;
}
