// Scroll bar controls: range and position, the position always held within the range.
#include "platform/emu/dialog.h"
#include "platform/emu/dialog/dialog_internal.h"

namespace vorla::emu {
namespace {

// Keeps the range and position of scroll bar controls in their ControlState. Each call goes
// through ScrollBarOf, which accepts SB_CTL on a scroll bar control only, and both setters pass
// the position through Held.
detail::ControlState* ScrollBarOf(HWND window, int bar) {
    detail::ControlState* c = detail::ControlOf(window);
    if (bar != SB_CTL || c == nullptr || c->kind != detail::ControlKind::ScrollBar) return nullptr;
    return c;
}

// Needs min <= max, which SetScrollRange ensures by refusing a reversed range.
int Held(const detail::ControlState& c, int pos) {
    if (pos < c.min) pos = c.min;
    if (pos > c.max) pos = c.max;
    return pos;
}

} // namespace

int SetScrollPos(HWND window, int bar, int pos, BOOL) {
    detail::ControlState* c = ScrollBarOf(window, bar);
    if (c == nullptr) return 0;
    int previous = c->pos;
    c->pos = Held(*c, pos);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    detail::ControlState* c = ScrollBarOf(window, bar);
    return c ? c->pos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL) {
    detail::ControlState* c = ScrollBarOf(window, bar);
    if (c == nullptr || min > max) return FALSE;
    c->min = min;
    c->max = max;
    // A narrower range pulls the position along: 80 in 0 to 100 becomes 50 when the range turns
    // into 0 to 50.
    c->pos = Held(*c, c->pos);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, LPINT min, LPINT max) {
    detail::ControlState* c = ScrollBarOf(window, bar);
    if (c == nullptr || min == nullptr || max == nullptr) return FALSE;
    *min = c->min;
    *max = c->max;
    return TRUE;
}

} // namespace vorla::emu
