// Adding Vorla to ~/.xscreensaver: the entry lands in the programs list, every other line stays byte
// for byte, a list that names vorla already is left alone, and what may not be replaced is not.
#include "host/sdl/xscreensaver_list.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorla::host;

namespace {

// Tests the edit of the programs list first on plain strings, then on real files in a scratch
// directory. WithVorlaEntry takes the old text and the defaults and returns the new text, or
// nothing when ListsVorla would already find the entry; AddToXscreensaverList does the same to a
// file and reports in words, or throws std::runtime_error when it must refuse. This string is the
// exact line expected in each updated list.
const std::string Entry = "\t\t\t\t\"Kel Vorla\"  vorla --root\t\t\t    \\n\\\n";

TEST(XscreensaverList, EntryGoesBeforeTheListsLastLine) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // Mixes CRLF and LF endings, so a change to either in the untouched lines shows up.
    const std::string head = "timeout:\t0:10:00\r\nmode:\t\tone\nselected:\t1\n";
    // The entry ends in a continuation backslash, so some line of the list has to follow it.
    // Placed before the last line, it leaves the list's ending as it was; an empty closing line
    // counts as that last line. A list on one line has to be split: programs: gets its own
    // continued line, then comes the entry, then the old maze command.
    const Case cases[] = {
        {"xscreensaver's own layout",
         head + "programs:\t\t\\\n\t\tmaze --root\t\\n\\\n- GL:\t\tsuperquadrics --root\t\\n\\\n\t\txmatrix "
                "--root\t\\n\\n\n\n\nfade:\tFalse\n",
         head + "programs:\t\t\\\n\t\tmaze --root\t\\n\\\n- GL:\t\tsuperquadrics --root\t\\n\\\n" + Entry +
             "\t\txmatrix --root\t\\n\\n\n\n\nfade:\tFalse\n"},
        {"a list ended by an empty line", "programs:\tmaze --root\t\\n\\\n\nlock:\tFalse",
         "programs:\tmaze --root\t\\n\\\n" + Entry + "\nlock:\tFalse"},
        {"the whole list on one line", head + "programs: maze --root\nlock: False\n",
         head + "programs:\t\\\n" + Entry + "\t\t\t\tmaze --root\nlock: False\n"},
        {"no list: xscreensaver's defaults and the entry", "lock:\tFalse",
         "lock:\tFalse\n\nprograms:\t\\\n\t\tmaze --root\t\\n\\\n" + Entry + "\t\txmatrix --root\t\\n\n"},
    };
    // Only the programs list may be taken from here, without its leading star; the comment and the
    // other resource must not reach the user's file.
    const std::string defaults =
        "! comment\n*programs:\t\\\n\t\tmaze --root\t\\n\\\n\t\txmatrix --root\t\\n\n*other: 1\n";
    for (const Case& c : cases) {
        const auto updated = WithVorlaEntry(c.before, defaults);
        ASSERT_TRUE(updated) << c.name;
        EXPECT_EQ(*updated, c.after) << c.name;
        EXPECT_TRUE(ListsVorla(*updated)) << c.name;
        EXPECT_FALSE(WithVorlaEntry(*updated, defaults)) << c.name << ": added twice";
    }
    // With no defaults the list is the entry alone, and the final newline is the empty line that
    // ends its continuation.
    EXPECT_EQ(*WithVorlaEntry("", ""), "programs:\t\\\n" + Entry + "\n");
}

TEST(XscreensaverList, ANamedVorlaInAnySpellingCountsAsListed) {
    for (const char* listed : {"programs: vorla --root \\n\\\n\n", "programs:\\\n-  vorla -root\\n\\\n\n",
                               "programs:\\\n  GL: \"Mine\" /usr/libexec/xscreensaver/vorla --root\\n\n",
                               "*programs:\\\n  maze\\n\\\n  \"Kel Vorla\"  vorla --root \\n\n"})
        EXPECT_TRUE(ListsVorla(listed)) << listed;
    // Near misses: a longer word, a commented line, another resource, and a vorla that comes after
    // the list has ended.
    for (const char* unlisted : {"programs: vorlax --root\\n\n", "# programs: vorla\n", "mode: vorla\n",
                                 "programs:\\\n  maze --root\\n\\\n\nother: vorla\n"})
        EXPECT_FALSE(ListsVorla(unlisted)) << unlisted;
}

TEST(XscreensaverList, FileIsReplacedWholeAndKeepsItsMode) {
    const std::string dir = ::testing::TempDir() + "vorla-xscreensaver-list";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/.xscreensaver", link = dir + "/link";
    std::ofstream(file) << "programs:\tmaze --root\t\\n\\\n\n";
    // A new file would usually get a wider mode such as 0644, so 0600 shows whether the old mode
    // was carried over.
    chmod(file.c_str(), 0600);
    std::filesystem::create_symlink(file, link);
    // The defaults file does not exist, which must not matter while the file has a list of its
    // own.
    EXPECT_NE(AddToXscreensaverList(link, dir + "/no-defaults").find("added"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "programs:\tmaze --root\t\\n\\\n" + Entry + "\n");
    struct stat st {};
    stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(AddToXscreensaverList(file, "").find("already lists vorla"), std::string::npos);
    // The two entries are the file and the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "a temporary file was left";

    const std::string created = dir + "/new";
    EXPECT_NE(AddToXscreensaverList(created, dir + "/no-defaults").find("created"), std::string::npos);
    EXPECT_TRUE(ListsVorla([&] {
        std::stringstream s;
        s << std::ifstream(created).rdbuf();
        return s.str();
    }()));
    std::filesystem::remove_all(dir);
}

// What cannot be read or may not be replaced ends with a reason and leaves everything as it was: a
// FIFO (which must not hang the open), a directory, a read-only file, a directory that cannot be
// written in. As root the writes run in a child as nobody, in a directory that is nobody's.
TEST(XscreensaverList, RefusesWhatItMayNotReadOrReplace) {
    const std::string dir = ::testing::TempDir() + "vorla-xscreensaver-refusals";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/.xscreensaver";
    const std::string list = "programs:\tmaze --root\t\\n\\\n\n";
    struct Case {
        const char* name;
        void (*plant)(const std::string& path, const std::string& list);
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0666); },
         "not a regular file"},
        {"a directory", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0777); },
         "Is a directory"},
        {"a read-only file",
         [](const std::string& p, const std::string& l) {
             std::ofstream(p) << l;
             chmod(p.c_str(), 0444);
         },
         "Permission denied"},
    };
    constexpr uid_t Nobody = 65534;
    const bool root = geteuid() == 0;
    // Runs one attempt in a child and returns its wait status. Exit 0 means refused with a
    // runtime_error, 1 that the call returned normally, 77 that root could not become nobody; a
    // hang ends by the alarm's signal, so WIFEXITED is false. Root has to step down because
    // permission bits do not stop it.
    auto inChild = [&](const std::string& path) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(10); // a hang fails the case
            // The user id goes last: once it is given up, the process may no longer change its
            // groups.
            if (root && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(77);
            try {
                AddToXscreensaverList(path, "");
            } catch (const std::runtime_error& failure) {
                std::fprintf(stderr, "%s\n", failure.what());
                // _exit skips the exit handlers and stream buffers copied from the parent test
                // process.
                _exit(0);
            }
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    };
    auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir), {}); };
    if (root && chown(dir.c_str(), Nobody, Nobody) != 0) GTEST_SKIP() << "cannot give the directory away";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all, because the case before may have left a directory here.
        std::filesystem::remove_all(file);
        c.plant(file, list);
        ::testing::internal::CaptureStderr();
        const int status = inChild(file);
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as nobody";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "refused, status " << status;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(entries(), 1) << "a temporary file was left";
    }
    // The last case leaves its read-only file in place. Under root, a replacement written by the
    // child would belong to nobody, so the owner tells whether the original survived.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid()) << "the read-only file was replaced";
    std::filesystem::remove_all(file);
    chmod(dir.c_str(), 0555);
    EXPECT_EQ(WEXITSTATUS(inChild(dir + "/.xscreensaver")), 0) << "a directory it cannot write in";
    EXPECT_EQ(entries(), 0);
    // Write permission must be back before an ordinary user can remove the directory's contents.
    chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
}

} // namespace
