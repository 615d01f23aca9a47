// The display-mode note: whether the display shows 256 colours, the mode in which every palette
// animation feature works.
#include "config/config.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char FullyFunctionalNote[] =
    "All screen saver features are fully functional in this video mode.";
constexpr const char OtherModeNote[] =
    "You are running in a %s color video mode.  Some animation features are "
    "available only in 256 color video modes.  Please consult the docs for more info.";

// 2 to the power exponent in decimal, without wrapping whatever the exponent (a 32-bit display has
// 4294967296 colours). Digits are kept least significant first.
void PowerOfTwoText(int exponent, char* out, size_t size) {
    char digits[128] = {1};
    size_t count = 1;
    for (int i = 0; i < exponent; ++i) {
        int carry = 0;
        for (size_t d = 0; d < count; ++d) {
            int v = digits[d] * 2 + carry;
            digits[d] = static_cast<char>(v % 10);
            carry = v / 10;
        }
        if (carry != 0 && count < sizeof digits) digits[count++] = static_cast<char>(carry);
    }
    size_t n = 0;
    for (size_t d = count; d > 0 && n + 1 < size; --d) out[n++] = static_cast<char>('0' + digits[d - 1]);
    out[n] = '\0';
}

} // namespace

void FormatDisplayModeNote(int bitsPerPixel, int planes, char* out, size_t size) {
    if (size == 0) return;
    long long exponent = static_cast<long long>(bitsPerPixel) * planes;
    if (exponent == 8) {
        std::snprintf(out, size, "%s", FullyFunctionalNote);
        return;
    }
    // Screens report at most a few dozen bits; the bound only keeps the digits within the buffer.
    if (exponent < 0) exponent = 0;
    if (exponent > 300) exponent = 300;
    char colours[128];
    PowerOfTwoText(static_cast<int>(exponent), colours, sizeof colours);
    std::snprintf(out, size, OtherModeNote, colours);
}

void ShowDisplayModeNote(HWND textBox) {
    HDC screen = GetDC(nullptr);
    char note[256];
    FormatDisplayModeNote(GetDeviceCaps(screen, BITSPIXEL), GetDeviceCaps(screen, PLANES), note, sizeof note);
    SetWindowTextA(textBox, note);
    ReleaseDC(nullptr, screen);
}
