// The swaylock question on a made-up /proc: a process of this user named swaylock, not of another
// user, not another name.
#include "idle/locker_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vorla::idle {
namespace {

namespace fs = std::filesystem;

TEST(LockerProcess, FindsSwaylockOfThisUserOnly) {
    const fs::path proc = fs::temp_directory_path() / ("vorla-proc-" + std::to_string(getpid()));
    fs::remove_all(proc);
    auto process = [&proc](const std::string& pid, const std::string& name) {
        fs::create_directories(proc / pid);
        std::ofstream(proc / pid / "comm") << name << "\n";
    };
    process("12", "sway");
    process("13", "swaylockd");
    fs::create_directories(proc / "self");
    EXPECT_FALSE(LockerRuns(proc, getuid()));
    process("14", "swaylock");
    EXPECT_TRUE(LockerRuns(proc, getuid()));
    EXPECT_FALSE(LockerRuns(proc, getuid() + 1)); // another user's locker locks another session
    EXPECT_FALSE(LockerRuns(proc / "missing", getuid()));
    fs::remove_all(proc);
}

} // namespace
} // namespace vorla::idle
