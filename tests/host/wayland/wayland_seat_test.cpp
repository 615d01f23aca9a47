// Which of the pointer positions a compositor reports are motion to the saver: scripted sequences of
// wl_pointer events (as the session hands them over: the surface entered, then each position as a
// display pixel of the picture) through the library's closing rules.
#include "host/wayland/wayland_seat.h"
#include "loop/closing_rules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorla::host;

namespace {

int Surface1 = 1, Surface2 = 2; // tokens for two of the saver's surfaces

struct Event {
    enum Kind { Enter, Leave, Position } kind;
    const void* surface = nullptr;           // for Enter
    vorla::host::wayland::DisplayPoint at{}; // for Position
};
Event EnterOn(const void* surface) {
    return {Event::Enter, surface, {}};
}
Event At(int x, int y) {
    return {Event::Position, nullptr, {x, y}};
}
const Event Left{Event::Leave, nullptr, {}};

// Runs the events as the session does and tells whether the saver was asked to close.
bool Ends(const std::vector<Event>& events) {
    vorla::loop::ClosingRules rules(vorla::loop::ClosePolicy::AnyInput);
    vorla::host::wayland::PointerPositions pointer;
    for (const Event& e : events) {
        if (e.kind == Event::Enter) pointer.Enter(e.surface);
        if (e.kind == Event::Leave) pointer.Leave();
        if (e.kind != Event::Position) continue;
        if (const auto motion = pointer.Report(e.at))
            rules.Handle(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(motion->x, motion->y));
    }
    return rules.CloseRequested();
}

TEST(WaylandSeat, MotionCountsFromTheSecondPositionOnASurface) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        bool ends;
    };
    const std::vector<Case> cases = {
        // mutter places its first report 100 px off; the real position and a 1 px twitch follow.
        {"mutter's first report off, then a twitch",
         {EnterOn(&Surface1), At(400, 300), At(300, 300), At(301, 300)},
         false},
        // cage: the pointer arrives with the surface, resting.
        {"an enter alone", {EnterOn(&Surface1), At(320, 240)}, false},
        {"an enter and one motion anywhere", {EnterOn(&Surface1), At(320, 240), At(10, 10)}, false},
        {"real motion after the first two",
         {EnterOn(&Surface1), At(320, 240), At(320, 240), At(330, 240)},
         true},
        {"within the threshold", {EnterOn(&Surface1), At(0, 0), At(320, 240), At(324, 236)}, false},
        // A motion with no surface of the saver's under the pointer is no position of the picture.
        {"motion before any enter", {At(0, 0), At(100, 100), At(200, 200)}, false},
        {"motion after a leave", {EnterOn(&Surface1), At(5, 5), At(5, 5), Left, At(500, 500)}, false},
        {"onto another surface: its first report is no motion",
         {EnterOn(&Surface1), At(5, 5), At(5, 5), Left, EnterOn(&Surface2), At(900, 5)},
         false},
        {"onto another surface and moving there",
         {EnterOn(&Surface1), At(5, 5), At(5, 5), Left, EnterOn(&Surface2), At(900, 5), At(910, 5)},
         true},
        {"an enter again on the same surface starts afresh",
         {EnterOn(&Surface1), At(5, 5), EnterOn(&Surface1), At(200, 5), At(5, 5), At(6, 5)},
         false},
        {"a surface not the saver's", {EnterOn(nullptr), At(5, 5), At(5, 5), At(500, 5)}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Ends(c.events), c.ends) << c.what;
}

} // namespace
