// The session lock: one holder per kind and session; another process is refused and told the
// holder's process id as the system knows it; the lock goes with its holder, however it ends, and
// not with a child the holder forked; it lives in a directory only the user owns, and never writes
// through a link or over a file.
#include "loop/single_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using vorla::loop::HoldSessionLock;
using vorla::loop::SessionLock;

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// What a process was told: 'y' (held), 'n' (held by another: the holder follows) or 'u' (unavailable:
// the reason follows).
std::string Said(vorla::loop::SessionLock got, const std::string& told) {
    return (got == vorla::loop::SessionLock::Held          ? "y"
            : got == vorla::loop::SessionLock::HeldByOther ? "n"
                                                           : "u") +
           told;
}

class SessionLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorla-lock-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        for (pid_t child : children_) kill(child, SIGKILL);
        for (pid_t child : children_) waitpid(child, nullptr, 0);
        std::filesystem::remove_all(dir_);
    }

    // A child that takes the lock, says so through a pipe and waits to be killed; its process id.
    pid_t Holder(const std::string& session) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            std::string holder;
            const char said =
                vorla::loop::HoldSessionLock("wallpaper", session, &holder) == vorla::loop::SessionLock::Held
                    ? 'y'
                    : 'n';
            if (write(ready[1], &said, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        children_.push_back(child);
        char said = 0;
        EXPECT_EQ(read(ready[0], &said, 1), 1);
        EXPECT_EQ(said, 'y');
        close(ready[0]);
        close(ready[1]);
        return child;
    }

    // What a fresh process (this test's child) is told when it asks for the lock (see Said).
    static std::string AskInChild(const std::string& kind, const std::string& session) {
        int answer[2];
        EXPECT_EQ(pipe(answer), 0);
        const pid_t child = fork();
        if (child == 0) {
            std::string told;
            const std::string reply = Said(vorla::loop::HoldSessionLock(kind, session, &told), told);
            if (write(answer[1], reply.data(), reply.size()) < 0) _exit(1);
            _exit(0);
        }
        close(answer[1]);
        char text[512] = {};
        const ssize_t got = read(answer[0], text, sizeof text - 1);
        close(answer[0]);
        waitpid(child, nullptr, 0);
        EXPECT_GT(got, 0);
        return text;
    }

    static void End(pid_t process) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    }

    std::string dir_;
    std::vector<pid_t> children_;
};

TEST_F(SessionLockTest, OneHolderPerKindAndSessionAndItGoesWithTheHolder) {
    const pid_t first = Holder("wayland-1");
    EXPECT_EQ(AskInChild("wallpaper", "wayland-1"), "n" + std::to_string(first));
    // Another session's lock, and another kind's in the same session, are other locks.
    EXPECT_EQ(AskInChild("wallpaper", "wayland-2"), "y");
    EXPECT_EQ(AskInChild("idle", "wayland-1"), "y");
    // However the holder ends (here by SIGKILL), the lock is free again.
    End(first);
    EXPECT_EQ(AskInChild("wallpaper", "wayland-1"), "y");
}

// A holder's child (the OpenGL probe, a hanging driver in it) is not the holder: once the holder is
// gone the lock is free, though the child lives on with every descriptor it was given.
TEST_F(SessionLockTest, AForkedChildDoesNotKeepTheLock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        std::string told;
        if (vorla::loop::HoldSessionLock("wallpaper", "x11-:5.0", &told) != vorla::loop::SessionLock::Held)
            _exit(1);
        const pid_t orphan = fork();
        if (orphan == 0) {
            for (;;) pause();
        }
        if (write(ready[1], &orphan, sizeof orphan) != sizeof orphan) _exit(1);
        pause();
        _exit(0);
    }
    children_.push_back(holder);
    close(ready[1]);
    pid_t orphan = 0;
    ASSERT_EQ(read(ready[0], &orphan, sizeof orphan), static_cast<ssize_t>(sizeof orphan));
    close(ready[0]);
    End(holder);
    ASSERT_EQ(kill(orphan, 0), 0) << "the holder's child should still live";
    EXPECT_EQ(AskInChild("wallpaper", "x11-:5.0"), "y");
    kill(orphan, SIGKILL);
}

// Whoever asks while the winner has only just taken the lock is told the winner, never what the
// file held before (it held a dead process's id), nor nothing. Several contenders start at once,
// many times over, so that some ask in the instant after the winner took it.
TEST_F(SessionLockTest, TheHolderNamedIsTheOneThatHoldsIt) {
    const std::string file = dir_ + "/vorla-wallpaper-x11-:7.0.lock";
    constexpr int Rounds = 60;
    constexpr int Contenders = 4;
    int wrong = 0;
    std::string example;
    for (int round = 0; round < Rounds; ++round) {
        Write(file, "99999\n");
        int go[2], answers[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(answers), 0);
        std::vector<pid_t> contenders;
        for (int i = 0; i < Contenders; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                close(go[1]);
                char start = 0;
                if (read(go[0], &start, 1) != 0) _exit(1); // all start when the pipe closes
                std::string told;
                const vorla::loop::SessionLock got =
                    vorla::loop::HoldSessionLock("wallpaper", "x11-:7.0", &told);
                char line[64];
                const int length = std::snprintf(line, sizeof line, "%d %s\n", static_cast<int>(getpid()),
                                                 Said(got, told).c_str());
                if (write(answers[1], line, static_cast<size_t>(length)) != length) _exit(1);
                if (got == vorla::loop::SessionLock::Held) pause();
                _exit(0);
            }
            contenders.push_back(child);
            children_.push_back(child);
        }
        close(go[0]);
        close(go[1]);
        close(answers[1]);
        std::string replies;
        char buffer[256];
        for (ssize_t got; (got = read(answers[0], buffer, sizeof buffer)) > 0;) {
            replies.append(buffer, static_cast<size_t>(got));
            if (std::count(replies.begin(), replies.end(), '\n') == Contenders) break;
        }
        close(answers[0]);
        std::istringstream lines(replies);
        std::string winner;
        std::vector<std::string> told;
        for (std::string pid, said; lines >> pid >> said;) {
            if (said == "y")
                winner = pid;
            else
                told.push_back(said);
        }
        ASSERT_FALSE(winner.empty()) << replies;
        ASSERT_EQ(told.size(), static_cast<size_t>(Contenders - 1)) << replies;
        for (const std::string& said : told)
            if (said != "n" + winner) {
                ++wrong;
                example = "the holder was " + winner + ", a contender was told '" + said + "'";
            }
        for (pid_t child : contenders) End(child);
        children_.clear();
    }
    EXPECT_EQ(wrong, 0) << example;
}

// The file is a lock, not a record: what it held stays as it was.
TEST_F(SessionLockTest, TheFileIsNeverWritten) {
    const std::string file = dir_ + "/vorla-wallpaper-x11-:8.0.lock";
    Write(file, "1\nkept\n");
    const pid_t first = Holder("x11-:8.0");
    EXPECT_EQ(Contents(file), "1\nkept\n");
    EXPECT_EQ(AskInChild("wallpaper", "x11-:8.0"), "n" + std::to_string(first));
}

TEST_F(SessionLockTest, ARuntimeDirectoryThatIsNotThereIsSaid) {
    setenv("XDG_RUNTIME_DIR", (dir_ + "/missing").c_str(), 1);
    // Not "another holds it": the caller says the lock cannot be taken, not that a wallpaper runs.
    const std::string said = AskInChild("wallpaper", "x");
    EXPECT_EQ(said.rfind("ucannot open " + dir_ + "/missing/vorla-wallpaper-x.lock (", 0), 0u) << said;
}

// A session named by a path has one file of its own, in the directory itself.
TEST_F(SessionLockTest, ASessionNameWithSlashesIsOneFile) {
    const std::string name = "wayland-" + dir_ + "/wayland-1";
    const pid_t first = Holder(name);
    EXPECT_EQ(AskInChild("wallpaper", name), "n" + std::to_string(first));
    std::string flat = name;
    for (char& c : flat)
        if (c == '/') c = '_';
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/vorla-wallpaper-" + flat + ".lock"));
}

// Without a runtime directory the lock goes to the user's cache directory, made 0700, with the
// machine's name in the file's; nothing of /tmp.
TEST_F(SessionLockTest, WithoutARuntimeDirectoryTheCacheDirectoryServes) {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", dir_.c_str(), 1);
    const pid_t first = Holder("x11-:9.0");
    EXPECT_EQ(AskInChild("wallpaper", "x11-:9.0"), "n" + std::to_string(first));
    struct stat status {};
    ASSERT_EQ(stat((dir_ + "/.cache/vorla").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/.cache/vorla/vorla-wallpaper-x11-:9.0-" +
                                        std::string(machine.nodename) + ".lock"));
    // XDG_CACHE_HOME, when set, is the cache directory.
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    EXPECT_EQ(AskInChild("wallpaper", "x11-:9.0"), "y");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/cache/vorla"));
}

// What another user could have planted or opened up: each refused in one line, and nothing written
// where a link points.
TEST_F(SessionLockTest, ADirectoryOrFileOthersCouldTouchIsRefused) {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", dir_.c_str(), 1);
    const std::string cache = dir_ + "/.cache", vorla = cache + "/vorla";
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    const std::string file = vorla + "/vorla-wallpaper-s-" + std::string(machine.nodename) + ".lock";
    const std::string victim = dir_ + "/victim";
    struct Case {
        const char* what;
        std::function<bool()> plant; // false: cannot be set up here
        std::string refusal;         // what the reason says
    };
    const std::vector<Case> cases = {
        {"a directory anyone may write in",
         [&] { return mkdir(vorla.c_str(), 0700) == 0 && chmod(vorla.c_str(), 0777) == 0; },
         vorla + " may be written by other users (mode 0777)"},
        {"a directory its group may write in",
         [&] { return mkdir(vorla.c_str(), 0700) == 0 && chmod(vorla.c_str(), 0770) == 0; },
         vorla + " may be written by other users (mode 0770)"},
        {"the directory a link to another",
         [&] { return mkdir(victim.c_str(), 0700) == 0 && symlink(victim.c_str(), vorla.c_str()) == 0; },
         "cannot open " + file + " (Not a directory)"},
        {"the file a link to the user's file",
         [&] {
             Write(victim, "precious\n");
             return mkdir(vorla.c_str(), 0700) == 0 && symlink(victim.c_str(), file.c_str()) == 0;
         },
         "cannot open " + file + " (Too many levels of symbolic links)"},
        {"the file a directory",
         [&] { return mkdir(vorla.c_str(), 0700) == 0 && mkdir(file.c_str(), 0700) == 0; },
         "cannot open " + file + " (Is a directory)"},
        {"a directory of another user's",
         [&] {
             if (geteuid() != 0) return false;
             return mkdir(vorla.c_str(), 0700) == 0 && chown(vorla.c_str(), 65534, 65534) == 0;
         },
         vorla + " belongs to user 65534, not to this user (0)"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(cache);
        std::filesystem::remove_all(victim);
        ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
        if (!c.plant()) {
            std::printf("not here: %s\n", c.what);
            continue;
        }
        EXPECT_EQ(AskInChild("wallpaper", "s"), "u" + c.refusal) << c.what;
        if (std::filesystem::is_regular_file(victim)) {
            EXPECT_EQ(Contents(victim), "precious\n") << c.what;
        }
    }
}

} // namespace
