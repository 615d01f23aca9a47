// What ends the saver: any input full screen, Escape or a click in an ordinary window, nothing in a
// foreign window (its input is the owner's business).
#include "loop/closing_rules.h"

#include <gtest/gtest.h>

using namespace vorla::loop;

namespace {

struct Input {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Through the library's default procedure, as the saver window hands it what it does not consume.
bool Closes(ClosePolicy policy, std::initializer_list<Input> inputs, const POINT* origin = nullptr) {
    ClosingRules rules(policy);
    rules.Install();
    if (origin) rules.SetOrigin(*origin);
    for (const Input& in : inputs) DefScreenSaverProc(nullptr, in.message, in.wParam, in.lParam);
    return rules.CloseRequested();
}

TEST(SdlClosingRules, InputEndsOnlyWhereTheSaverOwnsIt) {
    const Input key{WM_KEYDOWN, 'A', 0}, escape{WM_KEYDOWN, 0x1B, 0},
        click{WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5)}, right{WM_RBUTTONDOWN, 0, 0},
        here{WM_MOUSEMOVE, 0, MAKELPARAM(100, 100)}, jitter{WM_MOUSEMOVE, 0, MAKELPARAM(104, 96)},
        away{WM_MOUSEMOVE, 0, MAKELPARAM(105, 100)};
    EXPECT_TRUE(Closes(ClosePolicy::AnyInput, {key}));
    EXPECT_TRUE(Closes(ClosePolicy::AnyInput, {click}));
    EXPECT_TRUE(Closes(ClosePolicy::AnyInput, {right}));
    EXPECT_FALSE(Closes(ClosePolicy::AnyInput, {here, jitter, here}));
    EXPECT_TRUE(Closes(ClosePolicy::AnyInput, {here, away}));
    EXPECT_FALSE(Closes(ClosePolicy::EscapeOrClick, {key, here, away}));
    EXPECT_TRUE(Closes(ClosePolicy::EscapeOrClick, {escape}));
    EXPECT_TRUE(Closes(ClosePolicy::EscapeOrClick, {click}));
    EXPECT_FALSE(Closes(ClosePolicy::Never, {key, escape, click, right, here, away}));
    EXPECT_TRUE(Closes(ClosePolicy::Never, {{WM_CLOSE, 0, 0}}));
    // Where the pointer rested at the start counts as the first position.
    const POINT rest{200, 200};
    EXPECT_TRUE(Closes(ClosePolicy::AnyInput, {here}, &rest));
    EXPECT_FALSE(Closes(ClosePolicy::AnyInput, {{WM_MOUSEMOVE, 0, MAKELPARAM(203, 197)}}, &rest));
}

} // namespace
