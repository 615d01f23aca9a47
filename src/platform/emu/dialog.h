// Dialogs and controls of the emulated Win32 subset: dialogs built from our resource templates,
// controls by id (scroll bars, edit boxes, buttons, check boxes, automatic radio buttons, a sorted
// drop-down combo box), and a modal DialogBoxParam. Tests drive dialog procedures through this model
// without any GUI; host/fltk shows the same model as real widgets.
#pragma once

#include "platform/emu/win32_types.h"

#include <functional>
#include <string>
#include <vector>

namespace vorla::resources {
struct DialogTemplate;
}

namespace vorla::emu {

HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, LPINT min, LPINT max);
BOOL EndDialog(HWND dialog, INT_PTR result);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
// Shown by the host's message box (SetMessageBoxHandler); without one the text goes to stderr as
// "vorla: caption: text" and the answer is IDOK. Every message box is also kept for tests.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- the dialog model, for hosts and tests (not Win32) ----
// Dialog units become pixels as on Windows: horizontally averageCharWidth / 4, vertically
// charHeight / 8 per unit, from the dialog font's metrics. The default is the classic 8-point
// dialog font at 96 dots per inch (6 x 13 pixels).
void SetDialogBaseUnits(int averageCharWidth, int charHeight);
RECT DialogUnitsToPixels(int x, int y, int cx, int cy);

// DialogBoxParamA creates the dialog and its controls, sends WM_INITDIALOG and then hands the dialog
// to the modal loop, which returns once the dialog has ended (EndDialog). The host installs a loop
// that shows the dialog; tests install one that plays a script. Without a loop, or when the loop
// returns before the dialog has ended, DialogBoxParamA returns -1. A dialog that ends during
// WM_INITDIALOG never reaches the loop. Loops nest: a dialog opened from a dialog runs its own.
using ModalLoop = std::function<void(HWND dialog)>;
void SetModalLoop(ModalLoop loop);

// The host's message box: shows text under caption over owner and answers the button chosen.
using MessageBoxHandler = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
// The message boxes shown since the last reset, oldest first.
struct ShownMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
const std::vector<ShownMessageBox>& MessageBoxesShown();

// Whether EndDialog has been called for dialog, and with which result.
bool DialogEnded(HWND dialog, INT_PTR* result = nullptr);
// The template a dialog was made from (nullptr for another window).
const resources::DialogTemplate* DialogTemplateOf(HWND dialog);

// User actions, as the system turns a user's input into messages. Each returns false and sends
// nothing when the control does not exist or is disabled.
// A click: an automatic check box toggles, an automatic radio button checks itself and clears the
// other radio buttons of its group; then the dialog gets WM_COMMAND with BN_CLICKED.
bool ClickButton(HWND dialog, int id);
// A scroll bar event: WM_HSCROLL (WM_VSCROLL for SBS_VERT) with the code and the thumb position.
bool ScrollBarAction(HWND dialog, int id, int code, int thumbPosition = 0);
// Choosing list item index of a combo box: selects it, puts its text into the edit field and sends
// CBN_SELCHANGE.
bool ChooseComboItem(HWND dialog, int id, int index);
// Typing into a combo box's edit field: the field takes text; CBN_EDITUPDATE and CBN_EDITCHANGE.
bool TypeComboText(HWND dialog, int id, const char* text);
// Escape: IDCANCEL. Return: the focused push button when focusedId names one, else the default push
// button (IDOK when the dialog has none).
void PressEscape(HWND dialog);
void PressReturn(HWND dialog, int focusedId = 0);

// The default push button's id, as DM_GETDEFID gives it.
int DefaultButtonId(HWND dialog);

// Base units, the modal loop and the message boxes back to their process-start state (the windows go with
// ResetUser).
void ResetDialogModel();

} // namespace vorla::emu
