// Building an FLTK window from an emulated dialog and keeping its widgets in step with the model.
#include "host/fltk/dialog_window.h"

#include "host/fltk/desktop_scale.h"
#include "host/fltk/dialog_additions.h"
#include "host/fltk/widgets.h"
#include "platform/emu/user/window_model.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Multiline_Output.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorla::host::fltk {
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

void SetToolTip(Fl_Widget* widget, const std::string& text) {
    const char* now = widget->tooltip();
    if (text.empty() ? now != nullptr : now == nullptr || text != now)
        widget->copy_tooltip(text.empty() ? nullptr : text.c_str());
}

bool DebugWanted() {
    return std::getenv("VORLA_DEBUG") != nullptr;
}

} // namespace

DialogFont DialogFontFor(const char*, int points) {
    // Both dialog fonts are the system's sans-serif face; points become pixels at 96 dots per inch,
    // times the desktop's scale.
    const int pixels = (points * 96 + 36) / 72;
    return DialogFont{FL_HELVETICA, static_cast<int>(pixels * DialogScale() + 0.5)};
}

DialogWindow::DialogWindow(HWND dialog) : Fl_Double_Window(0, 0, 1, 1), dialog_(dialog) {
    RECT rect{};
    emu::EmuWindowScreenRect(dialog, &rect);
    resize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    copy_label(WindowText(dialog).c_str());
    callback(WindowClosed, this);
    begin();
    for (HWND control : emu::ChildWindows(dialog)) AddControl(control);
    end();
    ArrangeTabOrder();
    set_modal();
    Sync();
}

DialogWindow::~DialogWindow() {
    alive_ = false;
}

void DialogWindow::AddControl(HWND control) {
    EmuWindow* w = emu::WindowFromHandle(control);
    if (w == nullptr) return;
    const resources::DialogTemplate* resource = emu::DialogTemplateOf(dialog_);
    DialogFont font = DialogFontFor(resource ? resource->fontName : "", resource ? resource->fontSize : 8);
    int x = w->rect.left, y = w->rect.top, cw = w->rect.right - w->rect.left,
        ch = w->rect.bottom - w->rect.top;
    const int id = w->id;
    const char* cls = w->className.c_str();
    DWORD style = w->style;
    Fl_Widget* widget = nullptr;
    Kind kind = Kind::Static;

    if (SameIgnoringCase(cls, "BUTTON")) {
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
                    auto* self = dynamic_cast<DialogWindow*>(button->window());
                    int clicked = static_cast<int>(reinterpret_cast<intptr_t>(data));
                    if (self == nullptr) return;
                    self->Act([&] { emu::ClickButton(self->dialog_, clicked); });
                    if (self->alive_ && emu::IsWindow(self->dialog_)) ActOnClick(clicked, self->label());
                },
                reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    } else if (SameIgnoringCase(cls, "EDIT")) {
        kind = Kind::Edit;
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
                std::string typed = text;
                Act([&] { emu::TypeComboText(dialog_, id, typed.c_str()); });
            });
        combo->input()->textfont(font.face);
        combo->input()->textsize(font.size);
        widget = combo;
    } else {
        kind = Kind::Static;
        auto* box = new Fl_Box(x, y, cw, ch);
        Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP;
        DWORD type = style & 0x3;
        align |= type == SS_RIGHT ? FL_ALIGN_RIGHT : type == SS_CENTER ? FL_ALIGN_CENTER : FL_ALIGN_LEFT;
        box->align(align);
        if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME))
            box->box(FL_THIN_DOWN_FRAME);
        widget = box;
    }
    widget->labelfont(font.face);
    widget->labelsize(font.size);
    // Every control a user acts on takes the keyboard, also the sliders and radio buttons, which the
    // template gives no tab stop (with the mouse gone they would be out of reach); frames, captions and
    // the read-only fields do not.
    if (!TakesKeyboard(kind)) widget->visible_focus(0);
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

bool DialogWindow::TakesKeyboard(Kind kind) {
    return kind == Kind::PushButton || kind == Kind::CheckBox || kind == Kind::RadioButton ||
           kind == Kind::ScrollBar || kind == Kind::ComboBox;
}

// Tab goes through the controls in reading order: group box by group box (left column first, each
// top to bottom), inside one top to bottom and left to right, then the buttons outside any group box,
// column by column. FLTK's Tab follows the order of the window's children, so the controls that take
// the keyboard move behind the others, in that order; drawing order does not matter for controls that
// do not overlap, and the frames stay behind.
void DialogWindow::ArrangeTabOrder() {
    struct Place {
        int group; // index of the enclosing group box's place in the column order; -1: none
        int x, y;
        Fl_Widget* widget;
    };
    std::vector<const Entry*> groups;
    for (const Entry& e : entries_)
        if (e.kind == Kind::GroupBox) groups.push_back(&e);
    std::sort(groups.begin(), groups.end(), [](const Entry* a, const Entry* b) {
        return a->widget->x() != b->widget->x() ? a->widget->x() < b->widget->x()
                                                : a->widget->y() < b->widget->y();
    });
    std::vector<Place> places;
    for (const Entry& e : entries_) {
        if (!TakesKeyboard(e.kind)) continue;
        const Fl_Widget* w = e.widget;
        const int cx = w->x() + w->w() / 2, cy = w->y() + w->h() / 2;
        int group = -1;
        for (size_t g = 0; g < groups.size() && group < 0; ++g) {
            const Fl_Widget* box = groups[g]->widget;
            if (cx >= box->x() && cx < box->x() + box->w() && cy >= box->y() && cy < box->y() + box->h())
                group = static_cast<int>(g);
        }
        places.push_back(Place{group, w->x(), w->y(), e.widget});
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        const int ga = a.group < 0 ? 1 << 30 : a.group, gb = b.group < 0 ? 1 << 30 : b.group;
        if (ga != gb) return ga < gb;
        if (a.group < 0) return a.x != b.x ? a.x < b.x : a.y < b.y; // loose buttons stand in columns
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    for (const Place& p : places) {
        remove(p.widget);
        add(p.widget);
    }
}

void DialogWindow::Sync() {
    for (const Entry& e : entries_) {
        EmuWindow* w = emu::WindowFromHandle(e.control);
        if (w == nullptr) continue;
        // A disabled edit field (the sliders' value boxes) takes no input but stays readable: its text
        // is the only place the values are shown as numbers.
        if (e.kind == Kind::Edit)
            w->enabled ? e.widget->clear_output() : e.widget->set_output();
        else if (w->enabled != (e.widget->active() != 0))
            w->enabled ? e.widget->activate() : e.widget->deactivate();
        if (w->visible != (e.widget->visible() != 0)) w->visible ? e.widget->show() : e.widget->hide();
        const std::string text = WindowText(e.control);
        if (e.kind == Kind::Edit || e.kind == Kind::ScrollBar) {
            // The Type's name beside its number: the slider's tooltip follows the value box.
            const HWND box = e.id == IDC_TYPE_SLIDER ? emu::GetDlgItem(dialog_, IDC_TYPE_BOX) : e.control;
            SetToolTip(e.widget, ToolTipFor(e.id, box == e.control ? text : WindowText(box)));
        }
        switch (e.kind) {
        case Kind::PushButton:
        case Kind::GroupBox:
            SetLabel(e.widget, text);
            break;
        case Kind::Static:
            SetLabel(e.widget, DesktopWording(text.c_str()));
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
            SetLabel(e.widget, text);
            static_cast<Fl_Button*>(e.widget)->value(emu::SendMessageA(e.control, BM_GETCHECK, 0, 0) ==
                                                     BST_CHECKED);
            break;
        case Kind::Edit: {
            auto* out = static_cast<Fl_Input_*>(e.widget);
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
            LRESULT count = emu::SendMessageA(e.control, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                LRESULT length = emu::SendMessageA(e.control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
                std::string item(length > 0 ? static_cast<size_t>(length) : 0, '\0');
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
        lastFocus_->take_focus();
        if (contains(Fl::focus())) return 1;
    }
    int handled = HandleKeys(event) ? 1 : Fl_Double_Window::handle(event);
    if (Fl::focus() != nullptr && Fl::focus() != this && contains(Fl::focus())) lastFocus_ = Fl::focus();
    if (Fl::focus() != announced_) FocusMoved();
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

// The keyboard went to another control: a tooltip that names the value is shown at once (the mouse is
// not there to ask for it), and VORLA_DEBUG says which control has the keyboard.
void DialogWindow::FocusMoved() {
    announced_ = Fl::focus();
    for (const Entry& e : entries_) {
        const bool focused =
            e.widget == announced_ || (e.kind == Kind::ComboBox && e.widget->contains(announced_));
        if (!focused) continue;
        if (DebugWanted())
            std::fprintf(stderr, "vorla: dialog \"%s\": the keyboard is at control %d \"%s\"%s%s\n", label(),
                         e.id, e.widget->label() ? e.widget->label() : "",
                         e.widget->tooltip() ? ", tooltip " : "",
                         e.widget->tooltip() ? e.widget->tooltip() : "");
        if (e.widget->tooltip() != nullptr)
            Fl_Tooltip::enter_area(e.widget, e.widget->x(), e.widget->y(), e.widget->w(), e.widget->h(),
                                   e.widget->tooltip());
        else if (Fl_Tooltip::current() != nullptr)
            Fl_Tooltip::exit(Fl_Tooltip::current());
        return;
    }
}

// The window's close box is the system menu's Close: WM_CLOSE, which the dialog turns into Cancel.
void DialogWindow::WindowClosed(Fl_Widget*, void* data) {
    auto* self = static_cast<DialogWindow*>(data);
    // The window is not hidden here; it stays until the modal loop sees that the dialog has ended,
    // so a dialog that ignores WM_CLOSE stays open.
    self->Act([&] { emu::SendMessageA(self->dialog_, WM_CLOSE, 0, 0); });
}

} // namespace vorla::host::fltk
