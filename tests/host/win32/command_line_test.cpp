/*
 * Feeds literal command lines to ParseCommandLine: one table pairs accepted lines with the mode
 * and window number expected back, the other lists lines that must yield SaverMode::Invalid.
 */
#include "host/win32/win32_command_line.h"

#include <gtest/gtest.h>

namespace {

using vorla::host::win32::ParseCommandLine;
using vorla::host::win32::SaverMode;

TEST(Win32CommandLine, ReadsTheModesAsWindowsPassesThem) {
    struct Case {
        const char* text;
        SaverMode mode;
        // When false, window must be 0 as well, even for "/A 1234", whose number is dropped.
        bool hasWindow;
        // "/p 4294967296" is 2^32, which a 32-bit field would cut to 0.
        uint64_t window;
    };
    const Case cases[] = {
        {"/s", SaverMode::FullScreen, false, 0},
        {"/S", SaverMode::FullScreen, false, 0},
        {"-s", SaverMode::FullScreen, false, 0},
        {"  /s  ", SaverMode::FullScreen, false, 0},
        {"/p 1234", SaverMode::Preview, true, 1234},
        {"/P   66000", SaverMode::Preview, true, 66000},
        {"-p:42", SaverMode::Preview, true, 42},
        {"/p 4294967296", SaverMode::Preview, true, 4294967296ull},
        {"", SaverMode::Configure, false, 0},
        {"   ", SaverMode::Configure, false, 0},
        {"/c", SaverMode::Configure, false, 0},
        {"/C:2030", SaverMode::Configure, true, 2030},
        {"-c 77", SaverMode::Configure, true, 77},
        {"/a", SaverMode::ChangePassword, false, 0},
        {"/A 1234", SaverMode::ChangePassword, false, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCommandLine(c.text);
        // The quotes keep the empty and all-blank lines visible in a failure message.
        EXPECT_EQ(parsed.mode, c.mode) << '"' << c.text << '"';
        EXPECT_EQ(parsed.hasWindow, c.hasWindow) << '"' << c.text << '"';
        EXPECT_EQ(parsed.window, c.window) << '"' << c.text << '"';
    }
}

TEST(Win32CommandLine, RefusesMalformedLines) {
    // "/p" needs a number, though "/c" alone is accepted above; the twenty nines exceed what
    // uint64_t holds and must be refused, not wrapped.
    const char* const lines[] = {
        "/p", "/p ", "/p abc",   "/p 12x", "/p -5", "/p:",    "/p1234", "/x",
        "s",  "/",   "/s extra", "/sx",    "/c:",   "/c abc", "/c12",   "/p 99999999999999999999"};
    for (const char* line : lines)
        EXPECT_EQ(ParseCommandLine(line).mode, SaverMode::Invalid) << '"' << line << '"';
}

} // namespace
