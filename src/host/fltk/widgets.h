// The FLTK widgets that stand for the controls whose behaviour FLTK's own widgets do not match: a
// scroll bar that reports Windows scroll codes, a drop-down combo box, and a group box frame.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <string>
#include <vector>

namespace vorla::host::fltk {

// A horizontal scroll bar in the manner of a Windows scroll bar control: arrows and page areas that
// repeat while held, a thumb that follows a drag (SB_THUMBTRACK) and is placed on release
// (SB_THUMBPOSITION), Home/End/arrow/page keys once it has the keyboard (a click or Tab). It never
// moves itself: the program's answer to the code, read back with SetState, places the thumb.
class ScrollBarWidget : public Fl_Widget {
  public:
    using Handler = std::function<void(int code, int thumbPosition)>;
    ScrollBarWidget(int x, int y, int w, int h, Handler handler);
    ~ScrollBarWidget() override;
    void SetState(int min, int max, int pos);
    int handle(int event) override;

  protected:
    void draw() override;

  private:
    enum class Part { Nothing, LeftArrow, RightArrow, PageLeft, PageRight, Thumb };
    Part PartAt(int x) const;
    int ThumbLeft(int pos) const;
    int PositionAt(int x) const;
    void Send(int code, int thumb = 0);
    void StartRepeat(int code);
    void StopRepeat();
    static void Repeat(void* self);

    Handler handler_;
    int min_ = 0, max_ = 0, pos_ = 0;
    Part pressed_ = Part::Nothing;
    int repeatCode_ = -1;
    bool dragging_ = false;
    int dragPos_ = 0;
    int dragOffset_ = 0;
};

// A drop-down combo box: an edit field and a button that opens the list.
class ComboWidget : public Fl_Group {
  public:
    ComboWidget(int x, int y, int w, int h, std::function<void(int index)> chosen,
                std::function<void(const char* text)> typed);
    void SetItems(const std::vector<std::string>& items);
    void SetText(const std::string& text);
    Fl_Input* input() { return &input_; }

  private:
    static void InputChanged(Fl_Widget* w, void* self);
    static void MenuChosen(Fl_Widget* w, void* self);

    Fl_Input input_;
    Fl_Menu_Button* list_ = nullptr; // the list button, owned by the group
    std::vector<std::string> items_;
    std::vector<std::string> labels_;
    std::vector<Fl_Menu_Item> menuItems_;
    std::function<void(int)> chosen_;
    std::function<void(const char*)> typed_;
};

// A group box: an etched frame with its caption on the top edge.
class GroupBoxWidget : public Fl_Box {
  public:
    GroupBoxWidget(int x, int y, int w, int h, const char* label) : Fl_Box(x, y, w, h, label) {}

  protected:
    void draw() override;
};

} // namespace vorla::host::fltk
