// The swaylock question on a made-up /proc: a process of this user named swaylock on this session's
// display, not of another user, not another name, not on another display.
#include "idle/locker_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vorla::idle {
namespace {

namespace fs = std::filesystem;

struct FakeProc {
    const fs::path root = fs::temp_directory_path() / ("vorla-proc-" + std::to_string(getpid()));
    FakeProc() {
        fs::remove_all(root);
        fs::create_directories(root / "self");
    }
    ~FakeProc() { fs::remove_all(root); }
    // A process named name; with environ (NUL-separated entries) unless it is null.
    void Process(const std::string& pid, const std::string& name, const char* environ, size_t size) {
        fs::create_directories(root / pid);
        std::ofstream(root / pid / "comm") << name << "\n";
        if (environ) std::ofstream(root / pid / "environ", std::ios::binary).write(environ, static_cast<long>(size));
    }
};

// This session is the display "wayland-1" of runtime directory /run/user/7.
bool OfSession(const std::string& display, const std::string& runtime) {
    return display == "wayland-1" && runtime == "/run/user/7";
}

constexpr char OnThisSession[] = "HOME=/h\0WAYLAND_DISPLAY=wayland-1\0XDG_RUNTIME_DIR=/run/user/7";
constexpr char OnAnotherSession[] = "WAYLAND_DISPLAY=wayland-2\0XDG_RUNTIME_DIR=/run/user/7\0";
constexpr char OnTheDefaultDisplay[] = "XDG_RUNTIME_DIR=/run/user/7"; // libwayland's wayland-0

TEST(LockerProcess, FindsSwaylockOfThisUserOnly) {
    FakeProc proc;
    proc.Process("12", "sway", OnThisSession, sizeof OnThisSession);
    proc.Process("13", "swaylockd", OnThisSession, sizeof OnThisSession);
    EXPECT_FALSE(LockerRuns(proc.root, getuid(), OfSession));
    proc.Process("14", "swaylock", OnThisSession, sizeof OnThisSession);
    EXPECT_TRUE(LockerRuns(proc.root, getuid(), OfSession));
    EXPECT_FALSE(LockerRuns(proc.root, getuid() + 1, OfSession)); // another user's locker locks another session
    EXPECT_FALSE(LockerRuns(proc.root / "missing", getuid(), OfSession));
}

TEST(LockerProcess, ASwaylockOnAnotherDisplayLocksThatSessionOnly) {
    FakeProc proc;
    proc.Process("20", "swaylock", OnAnotherSession, sizeof OnAnotherSession);
    proc.Process("21", "swaylock", OnTheDefaultDisplay, sizeof OnTheDefaultDisplay);
    EXPECT_FALSE(LockerRuns(proc.root, getuid(), OfSession));
    EXPECT_TRUE(LockerRuns(proc.root, getuid(), [](const std::string& display, const std::string&) {
        return display == "wayland-0"; // the second one's, with no WAYLAND_DISPLAY of its own
    }));
}

TEST(LockerProcess, ASwaylockWhoseEnvironmentCannotBeReadCounts) {
    FakeProc proc;
    proc.Process("30", "swaylock", nullptr, 0);
    EXPECT_TRUE(LockerRuns(proc.root, getuid(), OfSession));
}

} // namespace
} // namespace vorla::idle
