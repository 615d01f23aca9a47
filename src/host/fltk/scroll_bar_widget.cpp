// The scroll bar control as an FLTK widget: it reports what the user did as Windows scroll codes and
// shows the position that the program then gives it.
#include "host/fltk/widgets.h"

#include "platform/win32.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace vorla::host::fltk {
namespace {
// Holding an arrow or page area repeats its step 0.4 seconds after the press, then 20 times a
// second.
constexpr double RepeatDelaySeconds = 0.4;
constexpr double RepeatIntervalSeconds = 0.05;
} // namespace

ScrollBarWidget::ScrollBarWidget(int x, int y, int w, int h, Handler handler)
    : Fl_Widget(x, y, w, h), handler_(std::move(handler)) {
    box(FL_FLAT_BOX);
    color(fl_color_average(FL_BACKGROUND_COLOR, FL_WHITE, 0.5f));
}

ScrollBarWidget::~ScrollBarWidget() {
    // The pending timeout holds a bare pointer to this widget, so it has to go before the memory
    // does.
    Fl::remove_timeout(Repeat, this);
}

// Leaves dragPos_ alone, so a drag under way keeps its thumb under the pointer whatever position
// the program answers with.
void ScrollBarWidget::SetState(int min, int max, int pos) {
    if (min == min_ && max == max_ && pos == pos_) return;
    min_ = min;
    max_ = max;
    pos_ = pos;
    redraw();
}

// The arrows are square; the thumb is as wide as an arrow, as on a scroll bar without a page size.
int ScrollBarWidget::ThumbLeft(int pos) const {
    int arrow = h() < w() / 2 ? h() : w() / 2;
    // The travel of the thumb's left edge: the width less two arrows and the thumb. With w 200 and
    // h 16 the arrow is 16 and the travel 152, so position 50 of 0 to 100 lies at x + 16 + 76.
    int trough = w() - 2 * arrow - arrow;
    if (max_ <= min_ || trough <= 0) return x() + arrow;
    long long offset = static_cast<long long>(pos - min_) * trough / (max_ - min_);
    return x() + arrow + static_cast<int>(offset);
}

// The inverse of ThumbLeft, rounded to the nearest position by adding half the travel. In a 200 by
// 16 bar with range 0 to 100, a left edge at x + 93 gives (77 * 100 + 76) / 152 = 51. Edges beyond
// the trough clamp to the range.
int ScrollBarWidget::PositionAt(int thumbLeft) const {
    int arrow = h() < w() / 2 ? h() : w() / 2;
    int trough = w() - 3 * arrow;
    if (max_ <= min_ || trough <= 0) return min_;
    long long offset = thumbLeft - (x() + arrow);
    long long pos = min_ + (offset * (max_ - min_) + trough / 2) / trough;
    if (pos < min_) pos = min_;
    if (pos > max_) pos = max_;
    return static_cast<int>(pos);
}

// Only the horizontal place counts. The arrows are tested before the range, so they still answer
// when the range is empty.
ScrollBarWidget::Part ScrollBarWidget::PartAt(int ex) const {
    int arrow = h() < w() / 2 ? h() : w() / 2;
    if (ex < x() + arrow) return Part::LeftArrow;
    if (ex >= x() + w() - arrow) return Part::RightArrow;
    if (max_ <= min_) return Part::Nothing;
    int thumb = dragging_ ? ThumbLeft(dragPos_) : ThumbLeft(pos_);
    if (ex < thumb) return Part::PageLeft;
    if (ex >= thumb + arrow) return Part::PageRight;
    return Part::Thumb;
}

void ScrollBarWidget::Send(int code, int thumb) {
    // Calling an empty std::function would throw, so a widget without a handler stays silent.
    if (handler_) handler_(code, thumb);
}

void ScrollBarWidget::StartRepeat(int code) {
    repeatCode_ = code;
    Send(code);
    Fl::add_timeout(RepeatDelaySeconds, Repeat, this);
}

void ScrollBarWidget::StopRepeat() {
    Fl::remove_timeout(Repeat, this);
    repeatCode_ = -1;
}

// The handler's answer may have moved the thumb since the last step, so the part under the pointer
// is worked out afresh. Paging thus stops once the thumb arrives there.
void ScrollBarWidget::Repeat(void* data) {
    auto* self = static_cast<ScrollBarWidget*>(data);
    // A page step repeats only while the pointer is still beside the thumb, as on Windows.
    if (self->repeatCode_ < 0 || self->PartAt(Fl::event_x()) != self->pressed_) return;
    self->Send(self->repeatCode_);
    // Not reached when the test above fails, so the repeat then ends until the next press.
    Fl::repeat_timeout(RepeatIntervalSeconds, Repeat, data);
}

int ScrollBarWidget::handle(int event) {
    switch (event) {
    case FL_PUSH: {
        // A click gives the keyboard to the scroll bar (Home, End, arrows), as Tab does.
        take_focus();
        pressed_ = PartAt(Fl::event_x());
        switch (pressed_) {
        case Part::LeftArrow:
            StartRepeat(SB_LINELEFT);
            break;
        case Part::RightArrow:
            StartRepeat(SB_LINERIGHT);
            break;
        case Part::PageLeft:
            StartRepeat(SB_PAGELEFT);
            break;
        case Part::PageRight:
            StartRepeat(SB_PAGERIGHT);
            break;
        case Part::Thumb:
            dragging_ = true;
            dragPos_ = pos_;
            // Where in the thumb it was grabbed. Without it the thumb's left edge would jump to
            // the pointer on the first move.
            dragOffset_ = Fl::event_x() - ThumbLeft(pos_);
            break;
        case Part::Nothing:
            break;
        }
        redraw();
        // Accepting the push is what makes FLTK send the drag and release events here.
        return 1;
    }
    case FL_DRAG:
        if (dragging_) {
            int pos = PositionAt(Fl::event_x() - dragOffset_);
            // Several pixels can share one position; the program hears only of changes.
            if (pos != dragPos_) {
                dragPos_ = pos;
                Send(SB_THUMBTRACK, pos);
                redraw();
            }
        }
        return 1;
    case FL_RELEASE:
        // Stopped first, so that no repeated step can follow SB_ENDSCROLL.
        StopRepeat();
        if (dragging_) {
            // Cleared before the final code is sent, so the thumb is drawn from pos_ again, as the
            // program's answer leaves it.
            dragging_ = false;
            Send(SB_THUMBPOSITION, dragPos_);
        }
        if (pressed_ != Part::Nothing) Send(SB_ENDSCROLL);
        pressed_ = Part::Nothing;
        redraw();
        return 1;
    case FL_KEYBOARD: {
        int code = -1;
        switch (Fl::event_key()) {
        case FL_Home:
            code = SB_LEFT;
            break;
        case FL_End:
            code = SB_RIGHT;
            break;
        case FL_Left:
            code = SB_LINELEFT;
            break;
        case FL_Right:
            code = SB_LINERIGHT;
            break;
        case FL_Page_Up:
            code = SB_PAGELEFT;
            break;
        case FL_Page_Down:
            code = SB_PAGERIGHT;
            break;
        default:
            // Other keys are left for the window to handle.
            return 0;
        }
        Send(code);
        // A key press is a whole scroll in itself, so the end code follows at once.
        Send(SB_ENDSCROLL);
        return 1;
    }
    case FL_FOCUS:
        redraw();
        return 1;
    case FL_UNFOCUS:
        redraw();
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

void ScrollBarWidget::draw() {
    // The same arrow width as in ThumbLeft and PartAt; if they differed, clicks would miss what is
    // drawn.
    int arrow = h() < w() / 2 ? h() : w() / 2;
    draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
    Fl_Color ink = active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR);

    auto drawArrow = [&](int ax, bool pressed, bool left) {
        draw_box(pressed ? FL_DOWN_BOX : FL_UP_BOX, ax, y(), arrow, h(), FL_BACKGROUND_COLOR);
        int cx = ax + arrow / 2 + (pressed ? 1 : 0);
        int cy = y() + h() / 2 + (pressed ? 1 : 0);
        int s = arrow / 4 > 2 ? arrow / 4 : 2;
        fl_color(ink);
        if (left)
            fl_polygon(cx - s / 2 - 1, cy, cx + s / 2, cy - s, cx + s / 2, cy + s);
        else
            fl_polygon(cx + s / 2 + 1, cy, cx - s / 2, cy - s, cx - s / 2, cy + s);
    };
    drawArrow(x(), pressed_ == Part::LeftArrow, true);
    drawArrow(x() + w() - arrow, pressed_ == Part::RightArrow, false);

    // With an empty range there is no thumb, which agrees with PartAt finding nothing between the
    // arrows.
    if (max_ > min_) {
        int thumb = ThumbLeft(dragging_ ? dragPos_ : pos_);
        draw_box(FL_UP_BOX, thumb, y(), arrow, h(), FL_BACKGROUND_COLOR);
    }
    if (Fl::focus() == this) draw_focus(FL_FLAT_BOX, x() + arrow, y(), w() - 2 * arrow, h());
}

} // namespace vorla::host::fltk
