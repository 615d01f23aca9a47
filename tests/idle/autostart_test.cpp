// The XDG autostart entry of vorla --idle-autostart: where it lies, what it runs, and that turning it
// on or off twice is the same as once.
#include "idle/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace vorla::idle {
namespace {

namespace fs = std::filesystem;

// An unset, empty or relative config folder falls back to .config under the home folder, as the
// XDG rules ignore relative paths. With neither folder known the path is empty.
TEST(Autostart, PathFollowsXdgConfigHome) {
    EXPECT_EQ(AutostartPath("/x/conf", "/home/u"), "/x/conf/autostart/vorla-idle.desktop");
    EXPECT_EQ(AutostartPath(nullptr, "/home/u"), "/home/u/.config/autostart/vorla-idle.desktop");
    EXPECT_EQ(AutostartPath("", "/home/u"), "/home/u/.config/autostart/vorla-idle.desktop");
    EXPECT_EQ(AutostartPath("relative", "/home/u"), "/home/u/.config/autostart/vorla-idle.desktop");
    EXPECT_EQ(AutostartPath(nullptr, nullptr), "");
}

// Two layers of escaping apply in turn: a dollar sign in the program first becomes \$ inside the
// quotes, then \\$ in the file, and a single backslash ends up as four. A percent sign is doubled
// instead, since a lone one starts a field code.
TEST(Autostart, ExecQuotesWhatTheFormatReserves) {
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::string exec;
    } cases[] = {
        {"/usr/bin/vorla", {}, "Exec=/usr/bin/vorla --idle 120\n"},
        {"/usr/bin/vorla",
         {"--effect", "ramp", "--no-gl"},
         "Exec=/usr/bin/vorla --idle 120 --effect ramp --no-gl\n"},
        {"/opt/my saver/vorla",
         {"--monitor", "DP-1"},
         "Exec=\"/opt/my saver/vorla\" --idle 120 --monitor DP-1\n"},
        // Quoted "/x/vor\$la\"\`\\", and each backslash doubled by the value's escape rule.
        {"/x/vor$la\"`\\",
         {"50%"},
         R"(Exec="/x/vor\\$la\\"\\`\\\\" --idle 120 50%%)"
         "\n"},
    };
    for (const auto& c : cases) {
        const std::string entry = AutostartEntry(c.program, 120, c.args);
        EXPECT_NE(entry.find(c.exec), std::string::npos) << entry;
        // rfind with position 0 can match only at the start, so this checks how the entry begins.
        EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << entry;
    }
}

// A file that cannot be opened reads as an empty string, which then fails the comparison with the
// entry.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The steps build on each other: each call finds the file as the previous one left it, and the
// words in the returned message tell which branch was taken.
TEST(Autostart, OnAndOffAreIdempotent) {
    const fs::path home = fs::temp_directory_path() / ("vorla-autostart-" + std::to_string(getpid()));
    fs::remove_all(home);
    const std::string path = AutostartPath(nullptr, home.c_str());
    const std::string entry = AutostartEntry("/usr/bin/vorla", 300, {});

    EXPECT_NE(SetAutostart(path, true, entry).find("wrote"), std::string::npos); // folders made
    EXPECT_EQ(Read(path), entry);
    struct stat before {};
    stat(path.c_str(), &before);
    EXPECT_NE(SetAutostart(path, true, entry).find("already"), std::string::npos);
    struct stat after {};
    stat(path.c_str(), &after);
    // The inode would differ had the entry been replaced by a new file.
    EXPECT_EQ(before.st_ino, after.st_ino); // not written again

    // Only the idle time differs, 60 against 300, and that is enough to count as another entry.
    const std::string other = AutostartEntry("/usr/bin/vorla", 60, {});
    EXPECT_NE(SetAutostart(path, true, other).find("rewrote"), std::string::npos);
    EXPECT_EQ(Read(path), other);

    // The file now holds the other entry, so turning off removes it whatever its content.
    EXPECT_NE(SetAutostart(path, false, entry).find("removed"), std::string::npos);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NE(SetAutostart(path, false, entry).find("does not start"), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::path(path).parent_path())); // the folder stays

    // A folder where the entry would go cannot be written over.
    fs::create_directories(path);
    EXPECT_THROW(SetAutostart(path, true, entry), std::runtime_error);
    fs::remove_all(home);
}

} // namespace
} // namespace vorla::idle
