// A user's input as the system turns it into a dialog's messages: clicks, scroll bar events, the
// combo box's list and edit field, Escape and Return. Tests and the FLTK host use the same calls.
#include "platform/emu/dialog.h"
#include "platform/emu/dialog/dialog_internal.h"
#include "platform/emu/user.h"
#include "platform/emu/user/window_model.h"

namespace vorla::emu {
namespace {

// A control of dialog that can take input.
HWND ActiveControl(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // A disabled dialog blocks its controls too, such as an owner while its modal dialog is open.
    if (control == nullptr || !IsWindowEnabled(control) || !IsWindowEnabled(dialog)) return nullptr;
    return control;
}

DWORD ButtonType(HWND control) {
    EmuWindow* w = WindowFromHandle(control);
    // The type is a number in the low style bits, not a set of flags, so it is compared whole.
    // Other control classes use these bits differently.
    return w ? (w->style & BS_TYPEMASK) : 0;
}

bool IsRadioButton(HWND control) {
    DWORD type = ButtonType(control);
    return detail::ControlOf(control) && detail::ControlOf(control)->kind == detail::ControlKind::Button &&
           (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
}

bool StartsGroup(HWND control) {
    EmuWindow* w = WindowFromHandle(control);
    return w && (w->style & WS_GROUP) != 0;
}

// An automatic radio button's group runs from the closest WS_GROUP control at or before it to the
// control before the next WS_GROUP control.
void CheckWithinGroup(HWND dialog, HWND chosen) {
    std::vector<HWND> children = ChildWindows(dialog);
    size_t at = 0;
    while (at < children.size() && children[at] != chosen) ++at;
    if (at == children.size()) return;
    // With children A (WS_GROUP), B, C, D (WS_GROUP) and B chosen, first moves back to 0 and last
    // stops at 3, so A, B and C are covered. Without a WS_GROUP control the group runs to the ends
    // of the list.
    size_t first = at;
    while (first > 0 && !StartsGroup(children[first])) --first;
    size_t last = at + 1;
    while (last < children.size() && !StartsGroup(children[last])) ++last;
    for (size_t i = first; i < last; ++i)
        if (IsRadioButton(children[i]))
            SendMessageA(children[i], BM_SETCHECK, children[i] == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SendCommand(HWND dialog, int id, int code, HWND control) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

} // namespace

bool ClickButton(HWND dialog, int id) {
    HWND control = ActiveControl(dialog, id);
    if (control == nullptr) return false;
    DWORD type = ButtonType(control);
    // The automatic types change their check state before the command is sent, so the dialog
    // procedure already reads the new state. Other types are left for the program to update.
    if (type == BS_AUTOCHECKBOX) {
        UINT check = static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0));
        // Anything but BST_CHECKED, the indeterminate state included, becomes checked.
        SendMessageA(control, BM_SETCHECK, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        CheckWithinGroup(dialog, control);
    }
    SendCommand(dialog, id, BN_CLICKED, control);
    return true;
}

bool ScrollBarAction(HWND dialog, int id, int code, int thumbPosition) {
    HWND control = ActiveControl(dialog, id);
    EmuWindow* w = WindowFromHandle(control);
    if (control == nullptr || w == nullptr) return false;
    // The message follows the bar's own direction and goes to the dialog; the bar's position does
    // not move unless the program sets it.
    UINT message = (w->style & SBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(dialog, message, MAKEWPARAM(code, thumbPosition), reinterpret_cast<LPARAM>(control));
    return true;
}

bool ChooseComboItem(HWND dialog, int id, int index) {
    HWND control = ActiveControl(dialog, id);
    if (control == nullptr) return false;
    // The selection is made before CBN_SELCHANGE, so the handler can query it; a refused index
    // sends no notification.
    if (SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return false;
    SendCommand(dialog, id, CBN_SELCHANGE, control);
    return true;
}

bool TypeComboText(HWND dialog, int id, const char* text) {
    HWND control = ActiveControl(dialog, id);
    if (control == nullptr) return false;
    SetWindowTextA(control, text ? text : "");
    // Both notifications follow the text change, in the order an edit field gives them: update
    // before change.
    SendCommand(dialog, id, CBN_EDITUPDATE, control);
    SendCommand(dialog, id, CBN_EDITCHANGE, control);
    return true;
}

void PressEscape(HWND dialog) {
    SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
}

void PressReturn(HWND dialog, int focusedId) {
    int id = DefaultButtonId(dialog);
    if (focusedId != 0) {
        HWND focused = GetDlgItem(dialog, focusedId);
        DWORD type = ButtonType(focused);
        // ButtonType also answers 0, which equals BS_PUSHBUTTON, for a missing window, so the
        // handle and the control's kind are checked as well. A focused check box or radio button
        // leaves Return to the default button.
        if (focused && detail::ControlOf(focused) &&
            detail::ControlOf(focused)->kind == detail::ControlKind::Button &&
            (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            id = focusedId;
    }
    HWND button = GetDlgItem(dialog, id);
    // A disabled button swallows Return, but a missing one does not: IDOK is still sent when the
    // dialog has no such control.
    if (button != nullptr && !IsWindowEnabled(button)) return;
    SendCommand(dialog, id, BN_CLICKED, button);
}

} // namespace vorla::emu
