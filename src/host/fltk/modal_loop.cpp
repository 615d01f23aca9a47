// The modal loop that shows the emulated dialogs through FLTK, and its installation: the display,
// the dialog units from the dialog font, and the emulated screen that the dialogs ask about.
#include "host/fltk/desktop_scale.h"
#include "host/fltk/dialog_window.h"
#include "host/fltk/fltk_dialogs.h"

#include "host/x11/lost_connection.h"
#include "host/x11/x_errors.h"
#include "platform/win32.h"
#include "resources/saver_icon.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace vorla::host::fltk {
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

// Windows' dialog base units: the average width of the letters and the height of the font, measured
// at 96 dots per inch and multiplied by the desktop's scale, so that the whole template grows by that
// scale (the scaled font itself fits in it).
void TakeDialogUnitsFromFont() {
    const double scale = DialogScale();
    SetDialogScale(1.0);
    DialogFont font = DialogFontFor("MS Sans Serif", 8);
    SetDialogScale(scale);
    fl_font(font.face, font.size);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const double average = (static_cast<int>(fl_width(letters)) / 26 + 1) / 2;
    emu::SetDialogBaseUnits(static_cast<int>(average * scale + 0.5),
                            static_cast<int>(fl_height() * scale + 0.5));
}

// The dialogs belong to Vorla on the desktop: its window class and its icon.
void LookLikeVorla() {
    Fl_Window::default_xclass("vorla");
    const resources::IconImage& icon = resources::SaverIcon();
    if (icon.size > 0) {
        static std::vector<uchar> rgba;
        rgba.clear();
        for (uint32_t p : icon.argb)
            rgba.insert(rgba.end(), {static_cast<uchar>(p >> 16), static_cast<uchar>(p >> 8),
                                     static_cast<uchar>(p), static_cast<uchar>(p >> 24)});
        static Fl_RGB_Image image(rgba.data(), icon.size, icon.size, 4);
        Fl_Window::default_icon(&image);
    }
    // "gtk+": rounded, light and shaded as GTK desktops draw their controls. ("gleam" draws the
    // radio buttons square, like check boxes, and the display-mode note dark.) FLTK_SCHEME picks
    // another.
    Fl::scheme(std::getenv("FLTK_SCHEME") ? nullptr : "gtk+");
}

// FLTK's fatal errors (it could not go on with the display) end the process as a lost connection does.
[[noreturn]] void EndOnFltkFailure(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "vorla: the setup dialog cannot go on: %s\n", text);
    std::fflush(stderr);
    _exit(vorla::host::x11::LostConnectionExitCode);
}

} // namespace
} // namespace vorla::host::fltk

bool InstallFltkDialogs() {
    // One connection, opened here and handed to FLTK, so the display that was checked is the one
    // the dialogs use (FLTK's own opening would end the process when it failed). The locale and
    // input-method set-up are those FLTK does before it opens a display itself.
    std::setlocale(LC_CTYPE, "");
    XSetLocaleModifiers("");
    // A request the server refused (a window gone already, say) is no reason to end the dialog: the
    // process's X error handler records it, and the dialog never asks. FLTK's opening puts in
    // handlers of its own, so ours go in again after it.
    vorla::host::x11::InstallXErrorHandler();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    fl_open_display(display);
    Fl::fatal = vorla::host::fltk::EndOnFltkFailure;
    vorla::host::x11::InstallXErrorHandler();
    vorla::host::x11::EndProcessOnLostXConnection();
    vorla::host::fltk::SetDialogScale(vorla::host::fltk::DesktopScaleFrom(
        std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"), XResourceManagerString(fl_display)));
    vorla::host::fltk::LookLikeVorla();
    vorla::host::fltk::TakeDialogUnitsFromFont();
    // The saver shows its pictures on the emulated palette display, so that is the display the
    // setup dialog tells about; it covers the real screen.
    if (!vorla::emu::HasScreen())
        vorla::emu::CreateScreen(Fl::w(), Fl::h(), vorla::emu::DisplayMode::Palette8);
    vorla::emu::SetModalLoop(vorla::host::fltk::RunDialog);
    vorla::emu::SetMessageBoxHandler(vorla::host::fltk::ShowMessageBox);
    return true;
}
