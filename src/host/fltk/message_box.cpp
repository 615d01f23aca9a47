// MessageBoxA through FLTK: the text in a modal alert with the caption as its title.
#include "host/fltk/dialog_window.h"

#include <FL/fl_ask.H>

namespace vorla::host::fltk {

int ShowMessageBox(HWND, const char* text, const char* caption, UINT) {
    fl_message_title(caption);
    fl_alert("%s", text);
    return IDOK; // the boxes the dialogs show have one button
}

} // namespace vorla::host::fltk
