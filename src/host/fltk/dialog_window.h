// One emulated dialog shown as an FLTK window: a widget for each control, made from the control's
// class, styles, place and text in the model; user input becomes the model's user actions, and after
// every one the widgets show the model's state again.
#pragma once

#include "platform/win32.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>

#include <vector>

namespace vorla::host::fltk {

// The FLTK font that the dialog fonts ("Helv", "MS Sans Serif", 8 points) are shown in.
struct DialogFont {
    int face;
    int size; // pixels
};
DialogFont DialogFontFor(const char* name, int points);

// The emulated MessageBoxA's handler: a modal FLTK alert.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

class DialogWindow : public Fl_Double_Window {
  public:
    explicit DialogWindow(HWND dialog);
    ~DialogWindow() override;

    // Every widget takes the state of its control.
    void Sync();
    // The keyboard focus goes to the first enabled tab stop, as after WM_INITDIALOG answers 1.
    void FocusFirstTabStop();
    int handle(int event) override;

  private:
    enum class Kind { PushButton, CheckBox, RadioButton, GroupBox, Static, Edit, ScrollBar, ComboBox };
    struct Entry {
        HWND control;
        int id;
        Kind kind;
        Fl_Widget* widget;
    };

    void AddControl(HWND control);
    static bool TakesKeyboard(Kind kind);
    void ArrangeTabOrder();
    void FocusMoved();
    // Runs a user action on the model, then shows the result.
    template <typename Action> void Act(Action action);
    int FocusedId() const;
    // Escape and Return, as the dialog manager turns them into commands.
    bool HandleKeys(int event);
    static void WindowClosed(Fl_Widget* w, void* self);

    HWND dialog_;
    std::vector<Entry> entries_;
    bool alive_ = true;
    Fl_Widget* lastFocus_ = nullptr; // given back when the window has the keyboard again
    Fl_Widget* announced_ = nullptr; // the control last said to have the keyboard
};

} // namespace vorla::host::fltk
