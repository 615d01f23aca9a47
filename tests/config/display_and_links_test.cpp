// The display-mode note, centring a window, the web-links dialog and its shortcut file.
#include "config_fixture.h"

using namespace vorla::emu;

namespace {

const char Full[] = "All screen saver features are fully functional in this video mode.";

// Takes the colour count as text, so each case spells out the digits it expects, up to 4294967296,
// which a 32-bit integer cannot hold.
std::string OtherMode(const char* colours) {
    return std::string("You are running in a ") + colours +
           " color video mode.  Some animation features are available only in 256 color video modes.  Please "
           "consult the docs for more info.";
}

// The arguments (after the program name) that each start of the opener received.
std::vector<std::vector<std::string>> OpenerCalls(const fs::path& log) {
    std::string bytes = ReadBytes(log);
    std::vector<std::vector<std::string>> calls;
    size_t at = 0;
    // Each record is a decimal argument count and a newline, then that many arguments, each ended
    // by a zero byte. The bytes 2, newline, a, zero, b, zero give one call with the arguments a
    // and b. An empty log gives no calls.
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        int count = std::stoi(bytes.substr(at, end - at));
        at = end + 1;
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) {
            // A zero byte can end an argument because no program argument can contain one, while
            // spaces, quotes and newlines can occur and come back unchanged.
            size_t zero = bytes.find('\0', at);
            args.push_back(bytes.substr(at, zero - at));
            at = zero + 1;
        }
        calls.push_back(args);
    }
    return calls;
}

} // namespace

TEST(DisplayModeNote, TellsWhetherTheDisplayHas256Colours) {
    struct Case {
        int bits;
        int planes;
        std::string text;
    };
    // The number is 2 to the power of bits times planes: 1 bit on 4 planes gives 16, and 0 bits
    // give 1. A product of 8 gives the other text, whichever factor holds the 8.
    const Case cases[] = {
        {8, 1, Full},
        {1, 8, Full},
        {1, 1, OtherMode("2")},
        {4, 1, OtherMode("16")},
        {1, 4, OtherMode("16")},
        {16, 1, OtherMode("65536")},
        {24, 1, OtherMode("16777216")},
        {32, 1, OtherMode("4294967296")},
        {0, 1, OtherMode("1")},
    };
    for (const Case& c : cases) {
        // The longest text here, with ten digits, takes 160 bytes including its final zero.
        char text[256];
        FormatDisplayModeNote(c.bits, c.planes, text, sizeof text);
        EXPECT_EQ(text, c.text) << c.bits << " bits, " << c.planes << " planes";
    }
}

using DisplayNoteTest = ConfigTest;

TEST_F(DisplayNoteTest, TheSetupDialogShowsTheNoteOfTheEmulatedDisplay) {
    CreateScreen(640, 480, DisplayMode::TrueColour);
    EXPECT_EQ(Text(OpenSetupDialog(), IDC_DISPLAY_NOTE), OtherMode("4294967296"));
    ResetUser();
    CreateScreen(640, 480, DisplayMode::Palette8);
    EXPECT_EQ(Text(OpenSetupDialog(), IDC_DISPLAY_NOTE), Full);
    EXPECT_EQ(GetGdiCounters().liveDCs, 0) << "the screen's context is released";
}

using CentreTest = ConfigTest;

TEST_F(CentreTest, CentresOverTheReferenceWithinTheScreen) {
    struct Case {
        RECT window;
        RECT reference; // NULL rectangle: the desktop
        POINT expected;
    };
    // The screen is 640 x 480. A position is centred first, (640 - 300) / 2 = 170 and (480 - 200)
    // / 2 = 140, then held within the screen: the second case is pulled back to 640 - 300 = 340
    // and 480 - 200 = 280. Where the window is too large, 0 wins, so its left or top edge stays on
    // the screen. The last case would be centred at -250.
    const Case cases[] = {
        {{0, 0, 300, 200}, {}, {170, 140}},
        {{10, 20, 310, 220}, {500, 400, 700, 500}, {340, 280}}, // centring gives (450, 350)
        {{0, 0, 800, 100}, {}, {0, 190}},                       // wider than the screen
        {{0, 0, 100, 600}, {}, {270, 0}},                       // taller than the screen
        {{0, 0, 100, 100}, {-300, -300, -100, -100}, {0, 0}},
    };
    for (const Case& c : cases) {
        HWND window = CreateEmuWindow(nullptr, c.window, nullptr);
        // A right edge of 0 stands for the desktop, so a case with a real reference window must
        // not end at x = 0.
        HWND reference =
            c.reference.right == 0 ? GetDesktopWindow() : CreateEmuWindow(nullptr, c.reference, nullptr);
        CentreWindowOver(window, reference);
        RECT moved{};
        GetWindowRect(window, &moved);
        EXPECT_EQ(moved.left, c.expected.x);
        EXPECT_EQ(moved.top, c.expected.y);
        EXPECT_EQ(moved.right - moved.left, c.window.right - c.window.left) << "the size is kept";
        EXPECT_EQ(moved.bottom - moved.top, c.window.bottom - c.window.top);
    }
}

using WebLinksTest = ConfigTest;

TEST_F(WebLinksTest, TheShortcutHoldsExactlyTheHeaderAndTheAddress) {
    const std::string address = "https://vorla.example.org/0123456789abcd";
    // The header line takes 20 bytes with its line ending and "URL=" takes 4, so 40 more make the
    // 64 expected below. A newline or zero byte after the address would break that count.
    ASSERT_EQ(address.size(), 40u);
    // As with ShellExecute, a result above 32 means success.
    EXPECT_GT(OpenWebLink(address.c_str()), 32);
    std::string bytes = ReadBytes(Shortcut());
    EXPECT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes, "[InternetShortcut]\r\nURL=" + address);
    // The opener is a separate process, so its log can be read only after this wait.
    WaitForOpeners();
    EXPECT_EQ(OpenerCalls(OpenedLog()), (std::vector<std::vector<std::string>>{{address}}));
}

TEST_F(WebLinksTest, TwoClicksLeaveOneShortcutWithTheSecondAddress) {
    // The callback plays the user while ShowWebLinksDialog runs, so it must be set before that
    // call. Its last click, OK, ends the dialog.
    SetModalLoop([](HWND links) {
        ClickButton(links, IDC_LINK_HOME);
        ClickButton(links, IDC_LINK_UPDATES);
        EXPECT_FALSE(DialogEnded(links)) << "the dialog stays open after a link";
        ClickButton(links, IDOK);
    });
    EXPECT_EQ(ShowWebLinksDialog(nullptr), 1);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root_ / "runtime")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadBytes(files[0]),
              std::string("[InternetShortcut]\r\nURL=") + WebLinkAddress(IDC_LINK_UPDATES));
    WaitForOpeners();
    auto calls = OpenerCalls(OpenedLog());
    ASSERT_EQ(calls.size(), 2u);
    // Both addresses arrive although the second click rewrote the single shortcut file: each
    // opener is given the address itself, not the path of a file that may have changed since.
    std::vector<std::string> opened = {calls[0].at(0), calls[1].at(0)};
    std::sort(opened.begin(), opened.end()); // the two programs may finish in either order
    std::vector<std::string> expected = {WebLinkAddress(IDC_LINK_HOME), WebLinkAddress(IDC_LINK_UPDATES)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
}

TEST_F(WebLinksTest, EveryButtonHasItsPageAndCancelEndsWithOne) {
    for (int id : {IDC_LINK_HOME, IDC_LINK_UPDATES, IDC_LINK_DOWNLOAD, IDC_LINK_FAQ}) {
        ASSERT_NE(WebLinkAddress(id), nullptr);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(WebLinkAddress(id)).rfind("https://", 0), 0u) << id;
    }
    SetModalLoop([](HWND links) { PressEscape(links); });
    // Escape and WM_CLOSE return the same 1 as OK, not IDCANCEL, so the result does not tell how
    // the dialog was left.
    EXPECT_EQ(ShowWebLinksDialog(nullptr), 1);
    SetModalLoop([](HWND links) { SendMessageA(links, WM_CLOSE, 0, 0); });
    EXPECT_EQ(ShowWebLinksDialog(nullptr), 1);
    EXPECT_FALSE(fs::exists(Shortcut()));
}

TEST_F(WebLinksTest, TheOpenerGetsAnAddressWithShellCharactersAsOneArgument) {
    // A shell would split this at the space and the semicolon and run the touch command. The file
    // it would make is looked for in both the working directory and the test's root.
    const std::string address = "https://vorla.example.org/a b;$(touch pwned)`id`|&>x'\"*?";
    EXPECT_GT(OpenWebLink(address.c_str()), 32);
    WaitForOpeners();
    EXPECT_EQ(OpenerCalls(OpenedLog()), (std::vector<std::vector<std::string>>{{address}}));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(WebLinksTest, NothingIsOpenedWithoutAnAddressOrATemporaryDirectory) {
    EXPECT_EQ(OpenWebLink(""), 0);
    EXPECT_EQ(OpenWebLink(nullptr), 0);
    // This has to come before the "--help" case, which does write the shortcut.
    EXPECT_FALSE(fs::exists(Shortcut()));
    // An address starting like an option is written but not handed to the opener.
    EXPECT_LE(OpenWebLink("--help"), 32);
    // An address too long for the shortcut's buffer is not cut: nothing is opened.
    EXPECT_EQ(OpenWebLink(std::string(5000, 'a').c_str()), 0);
    // Waiting matters even though no opener is expected: one started by mistake could otherwise
    // write its log after the check.
    WaitForOpeners();
    EXPECT_FALSE(fs::exists(OpenedLog()));
}

TEST_F(WebLinksTest, TheShellOpensOnlyInternetShortcuts) {
    fs::path other = root_ / "runtime" / "note.txt";
    // The content is a complete shortcut, so only the file's extension can be the reason for the
    // refusal. The temporary stream closes at the end of this statement, before the shell reads
    // the file.
    std::ofstream(other) << "[InternetShortcut]\r\nURL=https://vorla.example.org/";
    EXPECT_LE(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", other.c_str(), "", "", SW_HIDE)), 32);
    EXPECT_LE(reinterpret_cast<intptr_t>(
                  ShellExecuteA(nullptr, "open", (root_ / "missing.url").c_str(), "", "", 0)),
              32);
    // This one has the header but no URL line, so there is no address to open.
    fs::path noUrl = root_ / "runtime" / "empty.URL";
    std::ofstream(noUrl) << "[InternetShortcut]\r\n";
    EXPECT_LE(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", noUrl.c_str(), "", "", 0)), 32);
    WaitForOpeners();
    EXPECT_FALSE(fs::exists(OpenedLog()));
}

TEST_F(WebLinksTest, ALinkWithNoProgramToOpenItSaysSoInOneLine) {
    struct Case {
        const char* opener;
        const char* hint;
    };
    // The install hint belongs to xdg-open alone; another missing opener is just named.
    const Case cases[] = {{"xdg-open", " (install xdg-utils)"}, {"/nonexistent/opener", ""}};
    // Copied into a string because the pointer from getenv may not survive the setenv calls below.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Case& c : cases) {
        setenv("VORLA_URL_OPENER", c.opener, 1);
        setenv("PATH", (root_ / "empty-path").c_str(), 1); // no xdg-open anywhere
        testing::internal::CaptureStderr();
        EXPECT_LE(OpenWebLink("https://vorla.example.org/faq"), 32) << c.opener;
        const std::string said = testing::internal::GetCapturedStderr();
        // Comparing all of the captured output also proves that nothing else was printed.
        EXPECT_EQ(said, std::string("vorla: cannot open https://vorla.example.org/faq: no program \"") +
                            c.opener + "\" to hand it to" + c.hint + "\n");
    }
    // The checks in the loop are EXPECT, not ASSERT, so a failing case still reaches this line and
    // later tests get their PATH back.
    setenv("PATH", path.c_str(), 1); // the fixture puts the test's opener back
}
