// Dialogs made from the resource templates: creating the dialog window and its controls, the
// dialog window's procedure around the program's dialog procedure, EndDialog, and the modal call
// with its pluggable loop.
#include "platform/emu/dialog.h"
#include "platform/emu/dialog/dialog_internal.h"
#include "platform/emu/user.h"
#include "platform/emu/user/window_model.h"

#include <memory>

namespace vorla::emu {
namespace {

// The member initialisers double as the reset values: SetDialogBaseUnits and ResetDialogModel read
// them from a fresh instance.
struct DialogModelState {
    int baseUnitX = 6;  // average character width of the dialog font, in pixels
    int baseUnitY = 13; // character height
    ModalLoop loop;
};
DialogModelState DialogModel;

// Rounded as MulDiv rounds.
int Scale(int value, int numerator, int denominator) {
    // The product is widened so that it cannot overflow int. Halves round away from zero: 7 units
    // at 6/4 give (42 + 2) / 4 = 11, and -7 gives -11.
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

RECT Offset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Builds the dialog hidden, then its controls, and only then attaches proc and initialises.
// Returns nullptr for an unknown template, a window that could not be created, or a dialog
// destroyed during WM_INITDIALOG.
HWND CreateFromTemplate(LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    const resources::DialogTemplate* resource = resources::FindDialog(templateName);
    if (resource == nullptr) return nullptr;

    // A dialog's template position is counted from its owner's client area.
    RECT rect = DialogUnitsToPixels(resource->x, resource->y, resource->cx, resource->cy);
    RECT ownerRect{};
    if (owner != nullptr && EmuWindowScreenRect(owner, &ownerRect))
        rect = Offset(rect, ownerRect.left, ownerRect.top);

    // Shared with the window through params.extra; this local reference keeps the state readable
    // below even if the dialog procedure destroys the window.
    auto state = std::make_shared<detail::DialogState>();
    state->resource = resource;
    state->modal = modal;

    WindowCreateParams params;
    params.rect = rect;
    params.proc = detail::DialogWindowProc;
    params.className = "#32770";
    params.text = resource->caption;
    params.style = resource->style & ~static_cast<DWORD>(WS_VISIBLE); // shown once initialised
    params.exStyle = resource->exStyle;
    params.extra = state;
    HWND dialog = CreateWindowInternal(params);
    if (dialog == nullptr) return nullptr;

    // The first enabled control with WS_TABSTOP, in template order; WM_INITDIALOG passes it as the
    // proposed focus.
    HWND firstTabStop = nullptr;
    for (const resources::ControlTemplate& t : resource->controls) {
        auto control = std::make_shared<detail::ControlState>();
        control->kind = detail::KindOfClass(t.className);
        WindowCreateParams c;
        c.parent = dialog;
        c.rect = DialogUnitsToPixels(t.x, t.y, t.cx, t.cy);
        c.proc = detail::ControlWindowProc;
        c.className = t.className;
        c.text = t.text;
        c.style = t.style;
        c.exStyle = t.exStyle;
        c.id = t.id;
        c.extra = control;
        HWND child = CreateWindowInternal(c);
        if (child == nullptr) {
            // The program's procedure is not attached yet, so it sees nothing of a dialog
            // abandoned here.
            DestroyWindow(dialog);
            return nullptr;
        }
        if (firstTabStop == nullptr && (t.style & WS_TABSTOP) != 0 && (t.style & WS_DISABLED) == 0)
            firstTabStop = child;
    }

    // The program's procedure sees the dialog from WM_INITDIALOG on.
    state->proc = proc;
    SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), param);
    // WS_VISIBLE was masked out at creation, so the template's own style decides here. A dialog
    // that ended during WM_INITDIALOG must stay hidden.
    if (IsWindow(dialog) && !state->ended && (resource->style & WS_VISIBLE) != 0) ShowWindow(dialog, SW_SHOW);
    return IsWindow(dialog) ? dialog : nullptr;
}

} // namespace

namespace detail {

// The window procedure serves as the type tag: control windows keep a ControlState in extra, so
// the cast is valid only after this comparison. Other windows give nullptr.
DialogState* DialogOf(HWND window) {
    EmuWindow* w = WindowFromHandle(window);
    if (w == nullptr || w->proc != DialogWindowProc) return nullptr;
    return static_cast<DialogState*>(w->extra.get());
}

// What the system's dialog class does around a dialog procedure: the procedure's answer for the
// messages it handles; the close command becomes Cancel; the rest goes to the default procedure.
LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent while the dialog is still being built find no proc and take the default path.
    DialogState* d = DialogOf(window);
    DLGPROC proc = d ? d->proc : nullptr;
    INT_PTR answer = proc ? proc(window, message, wParam, lParam) : 0;
    // The answer to WM_INITDIALOG goes back even when it is 0; for other messages 0 means not
    // handled.
    if (message == WM_INITDIALOG || answer != 0) return answer;
    if (message == WM_CLOSE) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace detail

void SetDialogBaseUnits(int averageCharWidth, int charHeight) {
    // One non-positive metric restores both defaults, so the two units always belong to the same
    // font.
    if (averageCharWidth <= 0 || charHeight <= 0) {
        DialogModel.baseUnitX = DialogModelState{}.baseUnitX;
        DialogModel.baseUnitY = DialogModelState{}.baseUnitY;
        return;
    }
    DialogModel.baseUnitX = averageCharWidth;
    DialogModel.baseUnitY = charHeight;
}

RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
    // Position and size are scaled separately, so a control's pixel size does not depend on where
    // it stands. With 6/4, x = 1 and cx = 1 give 2 to 4; scaling the far edge 2 directly would
    // give 3.
    int left = Scale(x, DialogModel.baseUnitX, 4);
    int top = Scale(y, DialogModel.baseUnitY, 8);
    return RECT{left, top, left + Scale(cx, DialogModel.baseUnitX, 4),
                top + Scale(cy, DialogModel.baseUnitY, 8)};
}

void SetModalLoop(ModalLoop loop) {
    DialogModel.loop = std::move(loop);
}

void ResetDialogModel() {
    DialogModel = DialogModelState{};
    detail::ResetMessageBoxes();
}

bool DialogEnded(HWND dialog, INT_PTR* result) {
    detail::DialogState* d = detail::DialogOf(dialog);
    // On false, *result is left untouched; DialogBoxParamA relies on this to keep its -1.
    if (d == nullptr || !d->ended) return false;
    if (result) *result = d->result;
    return true;
}

const resources::DialogTemplate* DialogTemplateOf(HWND dialog) {
    detail::DialogState* d = detail::DialogOf(dialog);
    return d ? d->resource : nullptr;
}

int DefaultButtonId(HWND dialog) {
    for (HWND child : ChildWindows(dialog)) {
        EmuWindow* w = WindowFromHandle(child);
        // The button type is a number in the low style bits, not a flag, so the masked value is
        // compared whole.
        if (w && detail::KindOfClass(w->className.c_str()) == detail::ControlKind::Button &&
            (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return w->id;
    }
    return IDOK;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    detail::DialogState* d = detail::DialogOf(dialog);
    if (d == nullptr) return FALSE;
    // Only marks and hides the dialog. The window and its result must outlive this call, because
    // DialogBoxParamA reads them after the loop returns; a second call replaces the result.
    d->ended = true;
    d->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateFromTemplate(templateName, parent, proc, param, false);
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    // The owner takes no input while its modal dialog is open.
    bool ownerWasEnabled = parent != nullptr && IsWindowEnabled(parent);
    // An owner that was already disabled is left so, and is not enabled at the end either.
    if (ownerWasEnabled) EnableWindow(parent, FALSE);

    INT_PTR result = -1;
    HWND dialog = CreateFromTemplate(templateName, parent, proc, param, true);
    if (dialog != nullptr) {
        if (!DialogEnded(dialog)) {
            ModalLoop loop = DialogModel.loop; // a copy: the loop may open further dialogs
            if (loop) loop(dialog);
        }
        // Must precede DestroyWindow, since the result is reached through the window's state.
        DialogEnded(dialog, &result);
        DestroyWindow(dialog);
    }
    if (ownerWasEnabled) EnableWindow(parent, TRUE);
    return result;
}

} // namespace vorla::emu
