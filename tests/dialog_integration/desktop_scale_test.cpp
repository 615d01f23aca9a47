// The desktop's scale for the setup dialog: GTK's and Qt's variables first, then Xft.dpi.
#include "host/fltk/desktop_scale.h"

#include <gtest/gtest.h>

using vorla::host::fltk::DesktopScaleFrom;

namespace {

TEST(DesktopScale, VariablesThenXftDpi) {
    struct Case {
        const char* gdk;
        const char* qt;
        const char* xrm;
        double scale;
    };
    // Xft.dpi counts against 96: 192 gives 2.0 and 144 gives 1.5. An empty or unreadable variable
    // passes the choice on, so "banana" still ends at 2.0 from the dpi. Values out of range, such
    // as 9 or 24 dpi (a scale of 0.25), leave 1.0.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 1.0},
        {nullptr, nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\n", 2.0},
        {nullptr, nullptr, "Xft.dpi: 144", 1.5},
        {nullptr, nullptr, "Xft.dpix: 192\nXcursor.size: 48\n", 1.0},
        {"2", nullptr, "Xft.dpi: 96\n", 2.0},
        {"", "1.25", "Xft.dpi: 192\n", 1.25},
        {"2", "3", nullptr, 2.0},
        {"banana", nullptr, "Xft.dpi: 192\n", 2.0},
        {"0", "0", "Xft.dpi: 0\n", 1.0},
        {"9", nullptr, nullptr, 1.0},
        {nullptr, nullptr, "Xft.dpi: 24\n", 1.0},
    };
    // Null inputs are printed as a dash, since a null string must not be streamed.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DesktopScaleFrom(c.gdk, c.qt, c.xrm), c.scale)
            << (c.gdk ? c.gdk : "-") << " " << (c.qt ? c.qt : "-") << " " << (c.xrm ? c.xrm : "-");
}

} // namespace
