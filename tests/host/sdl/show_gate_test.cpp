// When the saver's window can be seen, and when the next present must be a fresh whole frame: each
// case is a sequence of what the window system and the process's life said, and what follows.
#include "host/sdl/show_gate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorla::host::sdl::ShowGate;

// u/m: unmapped/mapped, o/c: fully obscured/clear, b/n: monitor blanked/on, r: resumed from a stop,
// t: the presenter takes the fresh-frame request (its result is recorded as F or -).
std::string Replay(const char* steps, bool* visible) {
    vorla::host::sdl::ShowGate gate;
    std::string taken;
    for (const char* s = steps; *s; ++s) {
        switch (*s) {
        case 'u':
            gate.SetMapped(false);
            break;
        case 'm':
            gate.SetMapped(true);
            break;
        case 'o':
            gate.SetFullyObscured(true);
            break;
        case 'c':
            gate.SetFullyObscured(false);
            break;
        case 'b':
            gate.SetMonitorBlanked(true);
            break;
        case 'n':
            gate.SetMonitorBlanked(false);
            break;
        case 'r':
            gate.Resumed();
            break;
        case 't':
            taken += gate.TakeFreshFrameNeeded() ? 'F' : '-';
            break;
        }
    }
    *visible = gate.Visible();
    return taken;
}

TEST(ShowGate, SeenOnlyWhenMappedUncoveredAndLit) {
    struct Case {
        const char* steps;
        bool visible;
        const char* taken;
    };
    const Case cases[] = {
        {"t", true, "-"},       // a new window: the first present is the presenter's anyway
        {"ut", false, "-"},     // unmapped: nothing to show
        {"utmt", true, "-F"},   // mapped again: one fresh frame, then none
        {"umtt", true, "F-"},   // asked twice: only the first present is forced
        {"otct", true, "-F"},   // covered, then uncovered
        {"bnt", true, "F"},     // the monitor blanked and lit again
        {"uomt", false, "-"},   // mapped but still covered: not yet
        {"uomtct", true, "-F"}, // ... until uncovered
        {"ubmtnt", true, "-F"}, // mapped while the monitor is off: fresh once it is lit
        {"mct", true, "-"},     // reports of what already was change nothing
        {"rt", true, "F"},      // continued after a stop: one fresh frame
        {"rtt", true, "F-"},    //   and no more
        {"urtmt", true, "-F"},  // continued while unmapped: the request waits to be seen
    };
    for (const Case& c : cases) {
        bool visible = false;
        EXPECT_EQ(Replay(c.steps, &visible), c.taken) << c.steps;
        EXPECT_EQ(visible, c.visible) << c.steps;
    }
}

} // namespace
