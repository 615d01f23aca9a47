// The controls' window procedure: check state of buttons and the messages of the combo box; text
// is the window's own (DefWindowProcA). Scroll bars are reached through the scroll functions.
#include "platform/emu/dialog.h"
#include "platform/emu/dialog/dialog_internal.h"
#include "platform/emu/user.h"
#include "platform/emu/user/window_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vorla::emu {
namespace detail {

namespace {

// Returns the index of the first match, or CB_ERR. Case is ignored, and an empty text without
// exact matches the first item examined.
LRESULT FindPrefix(const ControlState& c, WPARAM start, const char* text, bool exact) {
    if (text == nullptr) return CB_ERR;
    const int count = static_cast<int>(c.items.size());
    // The search begins after item start (from the top for -1) and wraps around.
    int first = static_cast<int>(static_cast<intptr_t>(start));
    if (first < -1 || first >= count) first = -1;
    // k runs up to count itself, so the start item is examined last: with 3 items and start 1 the
    // order is 2, 0, 1. An empty list never reaches the modulo.
    for (int k = 1; k <= count; ++k) {
        int i = (first + k) % count;
        bool match =
            exact ? CompareIgnoringCase(c.items[i], text) == 0 : StartsWithIgnoringCase(c.items[i], text);
        if (match) return i;
    }
    return CB_ERR;
}

// The callers have already rejected a null text. An index outside the list appends, which is how
// CB_INSERTSTRING with -1 adds at the end.
LRESULT InsertItem(HWND window, ControlState& c, int at, const char* text) {
    if (at < 0 || at > static_cast<int>(c.items.size())) at = static_cast<int>(c.items.size());
    c.items.insert(static_cast<size_t>(at), text);
    if (c.selected >= at) ++c.selected; // the selection stays on its item
    (void)window;
    return at;
}

// The index must be negative or already checked against the list. The item's text also becomes the
// window's own text, so both change together; a negative index clears them.
void SelectItem(HWND window, ControlState& c, int index) {
    c.selected = index;
    if (EmuWindow* w = WindowFromHandle(window)) w->text = index >= 0 ? c.items[index] : std::string();
}

// Needs a live window, since its style is read without a check; ControlWindowProc gets here only
// after ControlOf has found one. lParam is a string only for the messages that carry one.
LRESULT ComboMessage(HWND window, ControlState& c, UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(c.items.size());
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const char* text = reinterpret_cast<const char*>(lParam);
    const bool sorted = (WindowFromHandle(window)->style & CBS_SORT) != 0;
    switch (message) {
    case CB_ADDSTRING: {
        if (text == nullptr) return CB_ERR;
        int at = count;
        if (sorted) {
            // Sorted insertion: before the first item that sorts after the new text (the list is
            // sorted, so a binary search finds it; a list filled in order appends).
            const std::string added = text;
            // A text equal to existing items goes after them: adding "b" to a, B, c gives index 2.
            at = static_cast<int>(c.items.PartitionPoint(
                [&](const std::string& item) { return CompareIgnoringCase(added, item) < 0; }));
        }
        return InsertItem(window, c, at, text);
    }
    case CB_INSERTSTRING:
        return text == nullptr ? CB_ERR : InsertItem(window, c, index, text);
    case CB_DELETESTRING:
        if (index < 0 || index >= count) return CB_ERR;
        c.items.erase(static_cast<size_t>(index));
        // Items behind the removed one move down, so the selection follows its item: with 3
        // selected, deleting 1 leaves 2 selected.
        if (c.selected == index)
            c.selected = -1;
        else if (c.selected > index)
            --c.selected;
        return static_cast<LRESULT>(c.items.size());
    case CB_RESETCONTENT:
        c.items.clear();
        c.selected = -1;
        return 1;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return c.selected < 0 ? CB_ERR : c.selected;
    case CB_SETCURSEL:
        // An index of -1 is the usual way to clear the selection, and the answer is CB_ERR even
        // then.
        if (index < 0 || index >= count) {
            SelectItem(window, c, -1);
            return CB_ERR;
        }
        SelectItem(window, c, index);
        return index;
    case CB_GETLBTEXTLEN:
        return index < 0 || index >= count ? CB_ERR : static_cast<LRESULT>(c.items[index].size());
    case CB_GETLBTEXT: {
        if (index < 0 || index >= count || lParam == 0) return CB_ERR;
        const std::string& item = c.items[index];
        // The terminator is copied too but not counted in the result. No buffer size is passed, so
        // the caller must provide CB_GETLBTEXTLEN plus one bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
        return static_cast<LRESULT>(item.size());
    }
    case CB_FINDSTRING:
        return FindPrefix(c, wParam, text, false);
    case CB_FINDSTRINGEXACT:
        return FindPrefix(c, wParam, text, true);
    case CB_SELECTSTRING: {
        LRESULT found = FindPrefix(c, wParam, text, false);
        // A prefix is enough to select an item; when nothing matches, the previous selection and
        // text stay.
        if (found != CB_ERR) SelectItem(window, c, static_cast<int>(found));
        return found;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    // ASCII letters only, as the C locale's tolower; inline, since sorting a long list calls it often.
    auto lower = [](char c) {
        // Going through unsigned char keeps bytes above 127 positive, so they sort after the ASCII
        // characters.
        const int u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
    };
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = lower(a[i]);
        int cb = lower(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first: "ab" comes before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && CompareIgnoringCase(text.substr(0, prefix.size()), prefix) == 0;
}

// Window class names ignore case in Win32, so "Button" finds the same kind as "BUTTON". The name
// must not be null, because it is turned into a std::string.
ControlKind KindOfClass(const char* className) {
    struct Entry {
        const char* name;
        ControlKind kind;
    };
    static constexpr Entry ClassKinds[] = {
        {"BUTTON", ControlKind::Button},     {"EDIT", ControlKind::Edit},
        {"STATIC", ControlKind::Static},     {"SCROLLBAR", ControlKind::ScrollBar},
        {"COMBOBOX", ControlKind::ComboBox},
    };
    for (const Entry& e : ClassKinds)
        if (CompareIgnoringCase(className, e.name) == 0) return e.kind;
    return ControlKind::Other;
}

ControlState* ControlOf(HWND window) {
    EmuWindow* w = WindowFromHandle(window);
    // Comparing the procedure is what justifies the cast below: extra is taken as a ControlState
    // only for windows that run ControlWindowProc. The window keeps ownership of the state.
    if (w == nullptr || w->proc != ControlWindowProc) return nullptr;
    return static_cast<ControlState*>(w->extra.get());
}

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlState* c = ControlOf(window);
    if (c == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    if (c->kind == ControlKind::Button) {
        if (message == BM_GETCHECK) return c->check;
        if (message == BM_SETCHECK) {
            // Button types are numbers within the masked bits, not separate flags, so the mask
            // comes first and whole values are compared.
            DWORD type = WindowFromHandle(window)->style & BS_TYPEMASK;
            // Only check boxes and radio buttons hold a check state.
            if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX)
                c->check = static_cast<UINT>(wParam);
            return 0;
        }
    }
    // Combo box messages form one consecutive range, so two comparisons select them; the ones
    // ComboMessage has no case for still reach DefWindowProcA.
    if (c->kind == ControlKind::ComboBox && message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT)
        return ComboMessage(window, *c, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace detail
} // namespace vorla::emu
