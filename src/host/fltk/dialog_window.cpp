// Building an FLTK window from an emulated dialog and keeping its widgets in step with the model.
#include "host/fltk/dialog_window.h"

#include "host/fltk/desktop_scale.h"
#include "host/fltk/widgets.h"
#include "platform/emu/user/window_model.h"
#include "resources/resources.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Multiline_Output.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <string>

namespace vorla::fltk {
namespace {

using emu::EmuWindow;

// The default push button wears the dark outer frame of Windows' classic look.
class DefaultButton : public Fl_Button {
  public:
    using Fl_Button::Fl_Button;

  protected:
    void draw() override {
        // The button paints itself first, so the frame lies on top of its edge.
        Fl_Button::draw();
        fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
        fl_rect(x(), y(), w(), h());
    }
};

std::string WindowText(HWND window) {
    char text[1024] = {};
    emu::GetWindowTextA(window, text, sizeof text);
    return text;
}

bool SameIgnoringCase(const char* a, const char* b) {
    // Setting bit 0x20 folds ASCII capitals to small letters ('B' 0x42 becomes 'b' 0x62). It also
    // merges a few punctuation marks, so this suits plain class names, not general text.
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    // True only if both strings ended together: "EDIT" does not match "EDITX".
    return *a == *b;
}

void SetLabel(Fl_Widget* widget, const std::string& text) {
    // The widget gets its own copy, because the text passed in is usually a temporary.
    if (widget->label() == nullptr || text != widget->label()) widget->copy_label(text.c_str());
}

} // namespace

DialogFont DialogFontFor(const char*, int points) {
    // Both dialog fonts are the system's sans-serif face; points become pixels at 96 dots per inch,
    // times the desktop's scale.
    const int pixels = (points * 96 + 36) / 72;
    return DialogFont{FL_HELVETICA, static_cast<int>(pixels * DialogScale() + 0.5)};
}

// The window takes its size before it has children, so the resize cannot stretch their template
// positions. Sync comes last because it walks the entries that AddControl makes.
DialogWindow::DialogWindow(HWND dialog) : Fl_Double_Window(0, 0, 1, 1), dialog_(dialog) {
    RECT rect{};
    emu::EmuWindowScreenRect(dialog, &rect);
    resize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    copy_label(WindowText(dialog).c_str());
    // Replaces FLTK's default window callback, which would hide the window without the dialog
    // knowing.
    callback(WindowClosed, this);
    begin();
    for (HWND control : emu::ChildWindows(dialog)) AddControl(control);
    end();
    set_modal();
    Sync();
}

DialogWindow::~DialogWindow() {
    alive_ = false;
}

// Picks the widget from the control's class name and style bits, wires its input to Act and
// records it in entries_. State such as text, check marks and list items is left to Sync.
// Positions are used as they stand, since both sides count from the window's corner.
void DialogWindow::AddControl(HWND control) {
    EmuWindow* w = emu::WindowFromHandle(control);
    if (w == nullptr) return;
    const res::DialogTemplate* resource = emu::DialogTemplateOf(dialog_);
    DialogFont font = DialogFontFor(resource ? resource->fontName : "", resource ? resource->fontSize : 8);
    int x = w->rect.left, y = w->rect.top, cw = w->rect.right - w->rect.left,
        ch = w->rect.bottom - w->rect.top;
    const int id = w->id;
    const char* cls = w->className.c_str();
    DWORD style = w->style;
    Fl_Widget* widget = nullptr;
    Kind kind = Kind::Static;

    if (SameIgnoringCase(cls, "BUTTON")) {
        // The low four bits hold the button type; the rest are independent style flags. A type not
        // matched below becomes a push button.
        DWORD type = style & 0xF;
        if (type == BS_GROUPBOX) {
            kind = Kind::GroupBox;
            widget = new GroupBoxWidget(x, y, cw, ch, nullptr);
        } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
            kind = Kind::CheckBox;
            widget = new Fl_Check_Button(x, y, cw, ch);
        } else if (type == BS_AUTORADIOBUTTON || type == 4 /* BS_RADIOBUTTON */) {
            kind = Kind::RadioButton;
            widget = new Fl_Round_Button(x, y, cw, ch);
        } else {
            kind = Kind::PushButton;
            widget = type == BS_DEFPUSHBUTTON ? new DefaultButton(x, y, cw, ch) : new Fl_Button(x, y, cw, ch);
        }
        if (kind != Kind::GroupBox)
            widget->callback(
                [](Fl_Widget* button, void* data) {
                    // FLTK takes a plain function pointer here, so the lambda can capture nothing:
                    // the control's id travels in the data pointer and the dialog is found through
                    // the button's window.
                    auto* self = dynamic_cast<DialogWindow*>(button->window());
                    int clicked = static_cast<int>(reinterpret_cast<intptr_t>(data));
                    if (self != nullptr) self->Act([&] { emu::ClickButton(self->dialog_, clicked); });
                },
                reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    } else if (SameIgnoringCase(cls, "EDIT")) {
        kind = Kind::Edit;
        // Both widgets are output-only, so the user cannot type into an edit control; its text
        // comes from the model through Sync.
        if (style & ES_MULTILINE) {
            auto* out = new Fl_Multiline_Output(x, y, cw, ch);
            out->wrap(1);
            widget = out;
        } else {
            widget = new Fl_Output(x, y, cw, ch);
        }
        static_cast<Fl_Input_*>(widget)->textfont(font.face);
        static_cast<Fl_Input_*>(widget)->textsize(font.size);
        widget->box(FL_DOWN_BOX);
    } else if (SameIgnoringCase(cls, "SCROLLBAR")) {
        kind = Kind::ScrollBar;
        widget = new ScrollBarWidget(x, y, cw, ch, [this, id](int code, int thumb) {
            Act([&] { emu::ScrollBarAction(dialog_, id, code, thumb); });
        });
    } else if (SameIgnoringCase(cls, "COMBOBOX")) {
        kind = Kind::ComboBox;
        // The template's height includes the dropped-down list; the control shows an edit field.
        RECT field = emu::DialogUnitsToPixels(0, 0, 0, 12);
        int fieldHeight = field.bottom - field.top;
        auto* combo = new ComboWidget(
            x, y, cw, fieldHeight < ch ? fieldHeight : ch,
            [this, id](int index) { Act([&] { emu::ChooseComboItem(dialog_, id, index); }); },
            [this, id](const char* text) {
                // The pointer leads into the edit field's own buffer; the copy stays valid
                // whatever the action does to that field.
                std::string typed = text;
                Act([&] { emu::TypeComboText(dialog_, id, typed.c_str()); });
            });
        // Set before the constructor's closing Sync, because SetItems copies this font to the menu
        // entries.
        combo->input()->textfont(font.face);
        combo->input()->textsize(font.size);
        widget = combo;
    } else {
        kind = Kind::Static;
        auto* box = new Fl_Box(x, y, cw, ch);
        Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP;
        // The low two bits tell left, centre and right apart; anything other than SS_RIGHT or
        // SS_CENTER is drawn left-aligned.
        DWORD type = style & 0x3;
        align |= type == SS_RIGHT ? FL_ALIGN_RIGHT : type == SS_CENTER ? FL_ALIGN_CENTER : FL_ALIGN_LEFT;
        box->align(align);
        if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME))
            box->box(FL_THIN_DOWN_FRAME);
        widget = box;
    }
    widget->labelfont(font.face);
    widget->labelsize(font.size);
    // Tab moves between tab stops only; a scroll bar still takes the keyboard when clicked.
    if ((style & WS_TABSTOP) == 0 && kind != Kind::ScrollBar) widget->visible_focus(0);
    // Entries keep the order of ChildWindows, which decides what FocusFirstTabStop finds first.
    entries_.push_back(Entry{control, id, kind, widget});
}

// User input reaches the model through here: clicks, scrolling, combo choices and typing, Escape,
// Return and the close box. The checks come after the action because a dialog that has ended must
// not be read again.
template <typename Action> void DialogWindow::Act(Action action) {
    action();
    // The action may have ended the dialog (the loop then closes this window) or opened another.
    if (alive_ && emu::IsWindow(dialog_) && !emu::DialogEnded(dialog_)) Sync();
}

// Copies state one way, from model to widgets. Setting a widget's value here does not run its
// callback, so a refresh cannot start another action. A control whose window no longer exists is
// skipped and its widget stays as it was.
void DialogWindow::Sync() {
    for (const Entry& e : entries_) {
        EmuWindow* w = emu::WindowFromHandle(e.control);
        if (w == nullptr) continue;
        // active() and visible() give the widget's own flags, not those of its parents, so the
        // comparison also holds before the window is shown.
        if (w->enabled != (e.widget->active() != 0))
            w->enabled ? e.widget->activate() : e.widget->deactivate();
        if (w->visible != (e.widget->visible() != 0)) w->visible ? e.widget->show() : e.widget->hide();
        const std::string text = WindowText(e.control);
        switch (e.kind) {
        case Kind::PushButton:
        case Kind::GroupBox:
        case Kind::Static:
            SetLabel(e.widget, text);
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
            SetLabel(e.widget, text);
            // The model decides which buttons are on: FLTK's own toggle on a click is overwritten
            // here, and that is also how the other radio buttons of a group go off. Any state but
            // BST_CHECKED shows as off.
            static_cast<Fl_Button*>(e.widget)->value(emu::SendMessageA(e.control, BM_GETCHECK, 0, 0) ==
                                                     BST_CHECKED);
            break;
        case Kind::Edit: {
            auto* out = static_cast<Fl_Input_*>(e.widget);
            // Equal text is not set again, which would move the field's cursor.
            if (text != out->value()) out->value(text.c_str());
            // Read-only and disabled edit fields show the dialog's face colour.
            bool plain = w->enabled && (w->style & ES_READONLY) == 0;
            out->color(plain ? FL_BACKGROUND2_COLOR : FL_BACKGROUND_COLOR);
            break;
        }
        case Kind::ScrollBar: {
            int min = 0, max = 0;
            emu::GetScrollRange(e.control, SB_CTL, &min, &max);
            static_cast<ScrollBarWidget*>(e.widget)->SetState(min, max, emu::GetScrollPos(e.control, SB_CTL));
            break;
        }
        case Kind::ComboBox: {
            std::vector<std::string> items;
            // An error answer is negative, so the loop does not run and the list is empty.
            LRESULT count = emu::SendMessageA(e.control, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                LRESULT length = emu::SendMessageA(e.control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
                std::string item(length > 0 ? static_cast<size_t>(length) : 0, '\0');
                // The reported length leaves out the terminating null, so the buffer has one byte
                // more; a failed length query still leaves room for an empty string.
                std::vector<char> buffer(item.size() + 1);
                emu::SendMessageA(e.control, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                  reinterpret_cast<LPARAM>(buffer.data()));
                items.emplace_back(buffer.data());
            }
            auto* combo = static_cast<ComboWidget*>(e.widget);
            combo->SetItems(items);
            combo->SetText(text);
            break;
        }
        }
    }
    redraw();
}

// Tab stops that are disabled or hidden are passed over; if none is left, the focus stays where it
// was. A combo box is a group, so its edit field is the one to take the keyboard.
void DialogWindow::FocusFirstTabStop() {
    for (const Entry& e : entries_) {
        EmuWindow* w = emu::WindowFromHandle(e.control);
        if (w && (w->style & WS_TABSTOP) && w->enabled && w->visible) {
            Fl_Widget* target =
                e.kind == Kind::ComboBox ? static_cast<ComboWidget*>(e.widget)->input() : e.widget;
            target->take_focus();
            return;
        }
    }
}

// Compares with each entry's own widget, so the answer is 0 when nothing has the focus and also
// when it is on a child, such as the edit field inside a combo box.
int DialogWindow::FocusedId() const {
    for (const Entry& e : entries_)
        if (Fl::focus() == e.widget) return e.id;
    return 0;
}

int DialogWindow::handle(int event) {
    // As a dialog does when it is activated again, the control that had the keyboard gets it back.
    if (event == FL_FOCUS && lastFocus_ != nullptr && contains(lastFocus_) && Fl::focus() == nullptr) {
        if (auto* bar = dynamic_cast<ScrollBarWidget*>(lastFocus_))
            bar->TakeKeyboard();
        else
            lastFocus_->take_focus();
        // If the old control did not take the focus, for instance because it is disabled by now,
        // the event goes on to the normal handling.
        if (contains(Fl::focus())) return 1;
    }
    int handled = HandleKeys(event) ? 1 : Fl_Double_Window::handle(event);
    // Noted after each event, so it follows Tab and clicks alike. The window itself is excluded
    // because contains() is true for it too.
    if (Fl::focus() != nullptr && Fl::focus() != this && contains(Fl::focus())) lastFocus_ = Fl::focus();
    return handled;
}

bool DialogWindow::HandleKeys(int event) {
    // FLTK sends FL_SHORTCUT when no widget used the key press. Answering true for Escape also
    // stops FLTK's own handling, which would run the window's callback and so send WM_CLOSE.
    if (event == FL_SHORTCUT) {
        int key = Fl::event_key();
        if (key == FL_Escape) {
            Act([&] { emu::PressEscape(dialog_); });
            return true;
        }
        if (key == FL_Enter || key == FL_KP_Enter) {
            // Read before the action, which may move the focus.
            int focused = FocusedId();
            Act([&] { emu::PressReturn(dialog_, focused); });
            return true;
        }
    }
    return false;
}

// The window's close box is the system menu's Close: WM_CLOSE, which the dialog turns into Cancel.
void DialogWindow::WindowClosed(Fl_Widget*, void* data) {
    auto* self = static_cast<DialogWindow*>(data);
    // The window is not hidden here; it stays until the modal loop sees that the dialog has ended,
    // so a dialog that ignores WM_CLOSE stays open.
    self->Act([&] { emu::SendMessageA(self->dialog_, WM_CLOSE, 0, 0); });
}

} // namespace vorla::fltk
