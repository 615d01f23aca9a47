// The web link's shortcut file and the opener: a link planted where the shortcut is written is never
// followed, the shortcut never lands in a directory that other users can write, and an address full
// of shell characters reaches the opener as one argument and runs nothing else.
#include "config/config.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with real
// text also proves that the file exists.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ShortcutSecurityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep the directories of tests running at the
        // same time apart.
        root_ =
            fs::temp_directory_path() / ("vorla-security-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "runtime");
        // The mode is set explicitly because create_directories is subject to the umask. With a
        // umask of 002 the directory would be group-writable, which is one of the cases that must
        // be passed over further down.
        chmod((root_ / "runtime").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        // Each run of the opener logs its argument count, then each argument ended by a zero byte, in
        // a file of its own: openers run at the same time, and their writes must not interleave.
        fs::create_directories(root_ / "opened");
        const fs::path opener = root_ / "opener.sh";
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before anything can run it. The script writes to a .tmp name and renames it
        // when done, so a log under its final name is complete. A bare "for a" walks over the
        // script's own arguments.
        std::ofstream(opener)
            << "#!/bin/sh\nout='" << (root_ / "opened").string()
            << "'/run.$$\n{ printf '%s\\n' \"$#\"; for a; do printf '%s\\0' \"$a\"; done; } > "
               "\"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
        chmod(opener.c_str(), 0700);
        setenv("VORLA_URL_OPENER", opener.c_str(), 1);
        vorla::emu::ResetKernel();
    }
    void TearDown() override {
        // Openers still running write below root_, so they have to finish before the directory is
        // removed.
        WaitForOpeners();
        vorla::emu::ResetKernel();
        unsetenv("VORLA_URL_OPENER");
        unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        fs::remove_all(root_, ignored);
    }
    static void WaitForOpeners() {
        // Gives up after about ten seconds (1000 waits of 10 ms) without reporting it; a stuck
        // opener then shows in the checks that follow instead of hanging the run.
        for (int i = 0; i < 1000 && vorla::emu::RunningOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Each call of the opener: its arguments.
    std::vector<std::vector<std::string>> OpenerCalls() const {
        std::vector<std::vector<std::string>> calls;
        // The directory is walked in no fixed order, so callers must not rely on the order of the
        // calls.
        for (const auto& run : fs::directory_iterator(root_ / "opened")) {
            if (run.path().extension() == ".tmp") continue;
            const std::string log = ReadAll(run.path());
            // For the log "2\nab\0c\0" the newline is at 1 and reading starts at 2. The zero at 4
            // gives "ab", and the next argument starts at 5 and gives "c". An argument cannot hold
            // a zero byte, so spaces and line breaks inside one survive.
            const size_t end = log.find('\n');
            const int count = std::stoi(log.substr(0, end));
            size_t at = end + 1;
            std::vector<std::string> args;
            for (int i = 0; i < count; ++i) {
                const size_t zero = log.find('\0', at);
                args.push_back(log.substr(at, zero - at));
                at = zero + 1;
            }
            calls.push_back(args);
        }
        return calls;
    }
    // Unfinished .tmp logs count here too, so an opener that has only just started is noticed.
    bool NothingOpened() const { return fs::is_empty(root_ / "opened"); }
    static fs::path TempPath() {
        char buffer[MAX_PATH] = {};
        return vorla::emu::GetTempPathA(MAX_PATH, buffer) != 0 ? fs::path(buffer) : fs::path();
    }
    static bool PrivateDirectory(const fs::path& dir) {
        struct stat st {};
        // lstat does not follow links, so a link to a private directory fails the directory check.
        // Only the write bits for group and others matter: 0755 passes, 0770 does not.
        return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
               (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    }
    fs::path root_;
};

TEST_F(ShortcutSecurityTest, ALinkPlantedAtTheShortcutIsNeverFollowed) {
    const fs::path victim = root_ / "victim.txt";
    std::ofstream(victim) << "precious";
    const fs::path absent = root_ / "created-through-a-dangling-link";
    // The three targets cover overwriting an existing file, creating a new one through a dangling
    // link, and a link that leads to a directory.
    for (const fs::path& target : {victim, absent, fs::path(root_)}) {
        SCOPED_TRACE(target.string());
        const fs::path shortcut = root_ / "runtime" / "TAVI.URL";
        // This removes the link left by the previous round, not what it points to; in the first
        // round there is nothing to remove.
        fs::remove(shortcut);
        fs::create_symlink(target, shortcut);

        EXPECT_EQ(OpenWebLink("https://vorla.example.org/"), 0) << "nothing is opened";
        // The planted link has to stay as it was, neither replaced by a regular file nor deleted.
        EXPECT_TRUE(fs::is_symlink(shortcut));
        EXPECT_EQ(ReadAll(victim), "precious");
        EXPECT_FALSE(fs::exists(absent));
    }
    // An opener started by mistake would log only after a delay, so the check for no calls has to
    // wait for it.
    WaitForOpeners();
    EXPECT_TRUE(NothingOpened());
}

TEST_F(ShortcutSecurityTest, TheShortcutNeverLandsWhereOthersCanWrite) {
    const fs::path mine = root_ / "mine";
    fs::create_directories(mine);
    chmod(mine.c_str(), 0700);
    fs::create_directories(root_ / "world");
    fs::create_directories(root_ / "group");
    struct Case {
        const char* name;
        fs::path runtime;
        mode_t mode;
    };
    // Mode 0 means that no chmod is done. On the link it would change the private directory behind
    // it, and the missing path has nothing to change.
    const Case cases[] = {
        {"world-writable", root_ / "world", 01777},
        {"group-writable", root_ / "group", 0770},
        {"a link to a private directory", root_ / "link", 0},
        {"missing", root_ / "nowhere", 0},
    };
    fs::create_directory_symlink(mine, root_ / "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set here and not at creation, where the umask could strip the very write
        // bits the case is about.
        if (c.mode != 0) chmod(c.runtime.c_str(), c.mode);
        setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);

        const fs::path dir = TempPath();
        ASSERT_FALSE(dir.empty());
        EXPECT_TRUE(PrivateDirectory(dir)) << dir;
        // weakly_canonical resolves links and also accepts a path that does not exist, so the same
        // comparison works for the link and for the missing directory.
        EXPECT_NE(fs::weakly_canonical(dir), fs::weakly_canonical(c.runtime));
        EXPECT_NE(fs::weakly_canonical(dir), fs::weakly_canonical(mine)) << "the link is not trusted";

        // As with ShellExecute, a result above 32 means success: an unsuitable runtime directory
        // must not stop the link from opening.
        EXPECT_GT(OpenWebLink("https://vorla.example.org/"), 32);
        EXPECT_FALSE(fs::exists(c.runtime / "TAVI.URL"));
        EXPECT_FALSE(fs::exists(mine / "TAVI.URL"));
        struct stat st {};
        // lstat again, so that a link in place of the shortcut would be seen as a link and not as
        // the file behind it.
        ASSERT_EQ(lstat((dir / "TAVI.URL").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadAll(dir / "TAVI.URL"), "[InternetShortcut]\r\nURL=https://vorla.example.org/");
        WaitForOpeners();
        // The platform's own private directory, made for this process, goes with the test.
        if (fs::weakly_canonical(dir).string().rfind(root_.string(), 0) != 0) fs::remove_all(dir);
    }
}

TEST_F(ShortcutSecurityTest, AnAddressWithShellCharactersIsOneArgumentAndRunsNothing) {
    // Each address tries to create this file by a different shell feature: a separator, both forms
    // of command substitution, a pipe, closing a single or double quote, and a space with && and
    // &. If a shell parsed any of them, the file would appear.
    const std::string mark = (root_ / "ran").string();
    const std::string addresses[] = {
        "https://vorla.example.org/;touch " + mark,
        "https://vorla.example.org/$(touch " + mark + ")",
        "https://vorla.example.org/`touch " + mark + "`",
        "https://vorla.example.org/|touch " + mark,
        "https://vorla.example.org/' ; touch " + mark + " ; '",
        "https://vorla.example.org/\" ; touch " + mark + " ; \"",
        "https://vorla.example.org/a b&&touch " + mark + "&",
    };
    for (const std::string& address : addresses) EXPECT_GT(OpenWebLink(address.c_str()), 32) << address;
    WaitForOpeners();
    std::vector<std::vector<std::string>> calls = OpenerCalls();
    // This must hold before the contents are compared: an address split into several commands or
    // dropped would change the number of calls.
    ASSERT_EQ(calls.size(), std::size(addresses));
    std::vector<std::string> got;
    for (const auto& call : calls) {
        EXPECT_EQ(call.size(), 1u) << "the address is one argument";
        if (!call.empty()) got.push_back(call[0]);
    }
    std::vector<std::string> expected(std::begin(addresses), std::end(addresses));
    std::sort(got.begin(), got.end()); // the openers may finish in any order
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(fs::exists(mark)) << "nothing but the opener ran";
}

TEST_F(ShortcutSecurityTest, AnAddressCannotSmuggleASecondLineIntoTheShortcut) {
    // The address is cut at the line break and what comes before it is still opened, so the call
    // succeeds and the opener receives only the first line.
    EXPECT_GT(OpenWebLink("https://vorla.example.org/\r\nURL=file:///etc/passwd"), 32);
    WaitForOpeners();
    EXPECT_EQ(OpenerCalls(), (std::vector<std::vector<std::string>>{{"https://vorla.example.org/"}}));
}

} // namespace
