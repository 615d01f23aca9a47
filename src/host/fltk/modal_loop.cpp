// The modal loop that shows the emulated dialogs through FLTK, and its installation: the display,
// the dialog units from the dialog font, and the emulated screen that the dialogs ask about.
#include "host/fltk/dialog_window.h"
#include "host/fltk/fltk_dialogs.h"

#include "platform/win32.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>

namespace vorla::fltk {
namespace {

// Runs one dialog: shown over its owner, modal, until EndDialog. The close box and Escape reach
// the dialog as messages; the window is never closed behind the model's back.
void RunDialog(HWND dialog) {
    DialogWindow window(dialog);
    window.show();
    window.FocusFirstTabStop();
    while (emu::IsWindow(dialog) && !emu::DialogEnded(dialog)) {
        if (Fl::wait() < 0) break;
        if (!window.shown()) break; // the window system took it away
    }
    window.hide();
}

// Windows' dialog base units: the average width of the letters and the height of the font.
void TakeDialogUnitsFromFont() {
    DialogFont font = DialogFontFor("MS Sans Serif", 8);
    fl_font(font.face, font.size);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int average = (static_cast<int>(fl_width(letters)) / 26 + 1) / 2;
    emu::SetDialogBaseUnits(average, fl_height());
}

} // namespace
} // namespace vorla::fltk

bool InstallFltkDialogs() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    // FLTK ends the process when the display cannot be opened; make sure it can be first.
    Display* probe = XOpenDisplay(display);
    if (probe == nullptr) return false;
    XCloseDisplay(probe);
    fl_open_display();
    vorla::fltk::TakeDialogUnitsFromFont();
    // The saver shows its pictures on the emulated palette display, so that is the display the
    // setup dialog tells about; it covers the real screen.
    if (!vorla::emu::HasScreen())
        vorla::emu::CreateScreen(Fl::w(), Fl::h(), vorla::emu::DisplayMode::Palette8);
    vorla::emu::SetModalLoop(vorla::fltk::RunDialog);
    vorla::emu::SetMessageBoxHandler(vorla::fltk::ShowMessageBox);
    return true;
}
