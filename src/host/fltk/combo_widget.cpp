// The drop-down combo box: an edit field and a button whose list opens under the whole control.
#include "host/fltk/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

namespace vorla::host::fltk {
namespace {

// FLTK gives '&' and '@' meanings in labels; a preset's name is shown as it is.
std::string LiteralLabel(const std::string& text) {
    std::string out;
    for (char c : text) {
        // FLTK draws a doubled sign as one literal character: "A&B" becomes "A&&B" and shows as
        // "A&B".
        if (c == '&' || c == '@') out += c;
        out += c;
    }
    return out;
}

// The list button: opens its menu under the whole combo box, as wide as the control.
class ListButton : public Fl_Menu_Button {
  public:
    using Fl_Menu_Button::Fl_Menu_Button;
    int handle(int event) override {
        if (event == FL_PUSH && menu() != nullptr && menu()->label() != nullptr) {
            Fl_Widget* combo = parent();
            const Fl_Menu_Item* picked =
                menu()->pulldown(combo->x(), combo->y() + combo->h(), combo->w(), 0, nullptr, this);
            // picked() stores the choice and runs the button's callback, which leads to
            // MenuChosen; closing the menu without a choice changes nothing.
            if (picked != nullptr) this->picked(picked);
            return 1;
        }
        return Fl_Menu_Button::handle(event);
    }
};

} // namespace

ComboWidget::ComboWidget(int x, int y, int w, int h, std::function<void(int)> chosen,
                         std::function<void(const char*)> typed)
    : Fl_Group(x, y, w, h), input_(x, y, w - h, h), chosen_(std::move(chosen)), typed_(std::move(typed)) {
    // The button is a square at the right end: a box 100 wide and 20 high has an 80-wide field and
    // a 20-wide button. The group is still open here, so the button becomes its child and is
    // deleted with it.
    list_ = new ListButton(x + w - h, y, h, h);
    end();
    list_->callback(MenuChosen, this);
    list_->visible_focus(0);
    input_.when(FL_WHEN_CHANGED);
    input_.callback(InputChanged, this);
    input_.maximum_size(255);
    resizable(&input_);
}

void ComboWidget::SetItems(const std::vector<std::string>& items) {
    // DialogWindow::Sync passes the list after each action, so an unchanged one must not rebuild
    // the menu.
    if (items == items_) return;
    items_ = items;
    labels_.clear();
    for (const std::string& item : items_) labels_.push_back(LiteralLabel(item));
    // Menu items keep only pointers to their text, so labels_ is complete before any c_str() is
    // taken; growing it later could move the strings. The extra zeroed item ends the menu: three
    // names need four items.
    menuItems_.assign(labels_.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < labels_.size(); ++i) {
        menuItems_[i].label(labels_[i].c_str());
        menuItems_[i].labelsize(input_.textsize());
        menuItems_[i].labelfont(input_.textfont());
    }
    list_->menu(labels_.empty() ? nullptr : menuItems_.data());
}

void ComboWidget::SetText(const std::string& text) {
    // Setting the value moves the cursor, so text that the user has just typed and that comes back
    // unchanged is left alone.
    if (text != input_.value()) input_.value(text.c_str());
}

void ComboWidget::InputChanged(Fl_Widget*, void* data) {
    auto* self = static_cast<ComboWidget*>(data);
    if (self->typed_) self->typed_(self->input_.value());
}

void ComboWidget::MenuChosen(Fl_Widget* w, void* data) {
    auto* self = static_cast<ComboWidget*>(data);
    int index = static_cast<Fl_Menu_Button*>(w)->value();
    // The menu is flat, so the button's value is also the position in items_; it is negative when
    // nothing is chosen.
    if (index >= 0 && self->chosen_) self->chosen_(index);
}

void GroupBoxWidget::draw() {
    fl_font(labelfont(), labelsize());
    int textHeight = fl_height();
    Fl_Color back = parent() ? parent()->color() : FL_BACKGROUND_COLOR;
    // The frame starts half a text line down, so its top edge runs through the middle of the
    // caption. With a text height of 16 it starts 8 pixels down, and the caption is indented by
    // 10.
    draw_box(FL_ENGRAVED_FRAME, x(), y() + textHeight / 2, w(), h() - textHeight / 2, back);
    if (label() == nullptr || *label() == '\0') return;
    int textWidth = static_cast<int>(fl_width(label()));
    int indent = textHeight / 2 + 2;
    fl_color(back);
    // Clears the frame line behind the caption, with 2 pixels to spare on each side.
    fl_rectf(x() + indent - 2, y(), textWidth + 4, textHeight);
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    fl_draw(label(), x() + indent, y(), textWidth, textHeight, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
}

} // namespace vorla::host::fltk
