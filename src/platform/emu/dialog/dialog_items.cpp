// The dialog-item calls: controls by id, their texts and numbers, and the check state of buttons.
#include "platform/emu/dialog.h"
#include "platform/emu/user.h"
#include "platform/emu/user/window_model.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace vorla::emu {

// Reaches a dialog's controls by id and reads or changes them through window text or button
// messages. The other calls look the control up with GetDlgItem first and answer 0 or FALSE when
// there is none. The integer calls are layered on the text calls, so a number lives in the control
// only as its decimal text.
HWND GetDlgItem(HWND dialog, int id) {
    return ChildWindowById(dialog, id);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    int n = GetWindowTextA(control, buffer, size);
    return n > 0 ? static_cast<UINT>(n) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Cleared first, so each early return below reports failure; a returned 0 alone does not tell
    // failure from the number 0.
    if (translated) *translated = FALSE;
    char text[64] = {};
    if (GetDlgItemTextA(dialog, id, text, sizeof text) == 0) return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    unsigned long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so v stays small enough that the next multiplication cannot
        // overflow 64 bits.
        if (v > 0xFFFFFFFFull) return 0; // does not fit: not translated
    }
    while (*p == ' ') ++p;
    if (*p != '\0') return 0;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (isSigned && v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
    if (translated) *translated = TRUE;
    uint32_t bits = static_cast<uint32_t>(v);
    // Unsigned subtraction yields the two's complement bits without signed overflow: "-5" returns
    // 0xFFFFFFFB.
    return negative ? 0u - bits : bits;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

} // namespace vorla::emu
