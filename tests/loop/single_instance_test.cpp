// The wallpaper's lock: one holder per session; another process is refused and told the holder's
// process id; the lock goes with its holder, however it ends.
#include "loop/single_instance.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using vorla::host::HoldSessionLock;
using vorla::host::SessionLock;

namespace {

class SessionLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorla-lock-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A child that takes the lock, says so through a pipe and waits to be killed; its process id.
    pid_t Holder(const std::string& name) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            std::string holder;
            const char said = HoldSessionLock(name, &holder) == SessionLock::Held ? 'y' : 'n';
            if (write(ready[1], &said, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        char said = 0;
        EXPECT_EQ(read(ready[0], &said, 1), 1);
        EXPECT_EQ(said, 'y');
        close(ready[0]);
        close(ready[1]);
        return child;
    }

    // Whether a fresh process (this test's child) can take the lock; what it was told otherwise.
    static bool TakenByAnother(const std::string& name, std::string* holder) {
        int answer[2];
        EXPECT_EQ(pipe(answer), 0);
        const pid_t child = fork();
        if (child == 0) {
            std::string told;
            const SessionLock got = HoldSessionLock(name, &told);
            const std::string reply = (got == SessionLock::Held ? "y" : got == SessionLock::HeldByOther ? "n" : "u") + told;
            if (write(answer[1], reply.data(), reply.size()) < 0) _exit(1);
            _exit(0);
        }
        close(answer[1]);
        char text[64] = {};
        const ssize_t got = read(answer[0], text, sizeof text - 1);
        close(answer[0]);
        waitpid(child, nullptr, 0);
        EXPECT_GT(got, 0);
        *holder = std::string(text + 1);
        EXPECT_NE(text[0], 'u') << "the lock could not be opened: " << *holder;
        return text[0] == 'y';
    }

    std::string dir_;
};

TEST_F(SessionLockTest, OneHolderPerSessionAndItGoesWithTheHolder) {
    const pid_t first = Holder("wallpaper-wayland-1");
    std::string holder;
    EXPECT_FALSE(TakenByAnother("wallpaper-wayland-1", &holder));
    EXPECT_EQ(holder, std::to_string(first));
    // Another session's lock is another lock.
    EXPECT_TRUE(TakenByAnother("wallpaper-wayland-2", &holder));
    // However the holder ends (here by SIGKILL), the lock is free again.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    EXPECT_TRUE(TakenByAnother("wallpaper-wayland-1", &holder));
}

TEST_F(SessionLockTest, ARuntimeDirectoryThatIsNotThereIsSaid) {
    setenv("XDG_RUNTIME_DIR", (dir_ + "/missing").c_str(), 1);
    std::string why;
    // Not "another holds it": the caller says the lock cannot be taken, not that a wallpaper runs.
    EXPECT_EQ(HoldSessionLock("wallpaper-x", &why), SessionLock::Unavailable);
    EXPECT_NE(why.find("cannot open " + dir_ + "/missing/vorla-wallpaper-x.lock"), std::string::npos) << why;
}

// A session named by an absolute socket path (WAYLAND_DISPLAY=/run/user/1000/wayland-1) has a lock
// of its own like any other, in the runtime directory itself.
TEST_F(SessionLockTest, ASessionNameWithSlashesIsOneFile) {
    const std::string name = "wallpaper-wayland-" + dir_ + "/wayland-1";
    const pid_t first = Holder(name);
    std::string holder;
    EXPECT_FALSE(TakenByAnother(name, &holder));
    EXPECT_EQ(holder, std::to_string(first));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/vorla-wallpaper-wayland-" + [&] {
        std::string flat = dir_ + "/wayland-1";
        for (char& c : flat)
            if (c == '/') c = '_';
        return flat;
    }() + ".lock"));
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
}

} // namespace
