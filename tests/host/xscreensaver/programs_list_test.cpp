// Adding Vorla to ~/.xscreensaver: the entry lands in the programs list, every other line stays byte
// for byte, a list that names vorla already is left alone, and what may not be replaced is not.
#include "host/xscreensaver/programs_list.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorla::host::xscreensaver;

namespace {

// The user the tests run as root give files to.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// The entry's line; EntryOn continues it over the next line, EntryOff ends the list with it.
const std::string EntryText = "\t\t\t\t\"Kel Vorla\"  vorla --root\t\t\t    \\n";
const std::string Entry = EntryText + "\\\n";
const std::string EntryLast = "\\\n" + EntryText;

// The programs list as xscreensaver's settings panel writes it: "programs:" padded to column 77,
// each entry ending in "\n" and a continuation, and the last continued over an empty line.
const std::string PanelHead = "# XScreenSaver Preferences File\n# Written by xscreensaver-settings 6.06 for "
                              "user on Sun Dec 20 12:00:00 2026.\n# https://www.jwz.org/xscreensaver/\n\n"
                              "timeout:\t0:10:00\nmode:\t\tone\nselected:\t2\n\ntextMode:\turl\n"
                              "textLiteral:\tXScreenSaver\n\n";
const std::string PanelList = "programs:\t\t\t\t\t\t\t\t      \\\n"
                              "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                              "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                              "\t\t\t\txmatrix --root\t\t\t\t    \\n\\\n";
const std::string PanelTail = "\n\npointerHysteresis: 10\nauthWarningSlack: 20\n\n";

// Each file is read as xscreensaver's daemon reads it; the entry goes after the last program of
// the list the daemon takes, so that every "selected:" position keeps its program.
TEST(XscreensaverList, EntryGoesAfterTheLastProgramOfTheListTheDaemonReads) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::string head = "timeout:\t0:10:00\r\nmode:\t\tone\nselected:\t1\n";
    const Case cases[] = {
        {"the settings panel's layout", PanelHead + PanelList + PanelTail,
         PanelHead + PanelList + Entry + PanelTail},
        {"a last entry ending the list with \\n",
         head + "programs:\t\t\\\n\t\tmaze --root\t\\n\\\n- GL:\t\tsuperquadrics --root\t\\n\\\n\t\txmatrix "
                "--root\t\\n\\n\n\n\nfade:\tFalse\n",
         head +
             "programs:\t\t\\\n\t\tmaze --root\t\\n\\\n- GL:\t\tsuperquadrics --root\t\\n\\\n\t\txmatrix "
             "--root\t\\n\\n" +
             EntryLast + "\n\n\nfade:\tFalse\n"},
        {"a last entry continued onto a second line",
         "programs:\t\\\n\t\tmaze --root\t\\n\\\n\t\tgalaxy --root --count 5\t\\\n\t\t\t--cycles "
         "100\n\nlock: False\n",
         "programs:\t\\\n\t\tmaze --root\t\\n\\\n\t\tgalaxy --root --count 5\t\\\n\t\t\t--cycles 100\\n" +
             EntryLast + "\n\nlock: False\n"},
        {"a continued last entry, then an empty line",
         "programs:\t\\\n\t\tgalaxy --root \\\n\t\t\t--cycles 100 \\\n\nlock: False\n",
         "programs:\t\\\n\t\tgalaxy --root \\\n\t\t\t--cycles 100\\n \\\n" + Entry + "\nlock: False\n"},
        {"a list ended by an empty line", "programs:\tmaze --root\t\\n\\\n\nlock:\tFalse",
         "programs:\tmaze --root\t\\n\\\n" + Entry + "\nlock:\tFalse"},
        {"the whole list on one line", head + "programs: maze --root\nlock: False\n",
         head + "programs: maze --root\\n" + EntryLast + "\nlock: False\n"},
        {"the list's last line ends in CR LF", "programs:\\\n  maze --root \\n\\\n  xmatrix --root\r\n",
         "programs:\\\n  maze --root \\n\\\n  xmatrix --root\\n" + EntryLast + "\r\n"},
        {"an empty list", "programs:\nlock: False\n", "programs:" + EntryLast + "\nlock: False\n"},
        {"a textLiteral continued onto a line starting with programs:",
         "textLiteral:\tsay \\\nprograms: maze\nprograms:\t\\\n\t\txmatrix --root\t\\n\\\n\n",
         "textLiteral:\tsay \\\nprograms: maze\nprograms:\t\\\n\t\txmatrix --root\t\\n\\\n" + Entry + "\n"},
        {"two programs resources: the daemon reads the last",
         "programs: maze --root\\n\nlock: False\nProgRams: xmatrix --root\\n\n",
         "programs: maze --root\\n\nlock: False\nProgRams: xmatrix --root\\n" + EntryLast + "\n"},
        {"a programs line inside a continued comment: no list",
         "# old list: \\\nprograms: maze --root\nlock:\tFalse\n",
         "# old list: \\\nprograms: maze --root\nlock:\tFalse\n\nprograms:\t\\\n\t\tmaze "
         "--root\t\\n\\\n\t\txmatrix "
         "--root\t\\n" +
             EntryLast + "\n"},
        {"*programs is no resource of ~/.xscreensaver: no list", "*programs: maze --root\n",
         "*programs: maze --root\n\nprograms:\t\\\n\t\tmaze --root\t\\n\\\n\t\txmatrix --root\t\\n" +
             EntryLast + "\n"},
        {"no list: xscreensaver's defaults and the entry", "lock:\tFalse",
         "lock:\tFalse\n\nprograms:\t\\\n\t\tmaze --root\t\\n\\\n\t\txmatrix --root\t\\n" + EntryLast + "\n"},
    };
    const std::string defaults = "! comment \\\n! more\n*programs:\t\\\n\t\tmaze --root\t\\n\\\n\t\txmatrix "
                                 "--root\t\\n\n*other: 1\n";
    int exact = 0;
    for (const Case& c : cases) {
        const auto updated = WithVorlaEntry(c.before, defaults);
        ASSERT_TRUE(updated) << c.name;
        EXPECT_EQ(*updated, c.after) << c.name;
        EXPECT_TRUE(ListsVorla(*updated)) << c.name;
        EXPECT_FALSE(WithVorlaEntry(*updated, defaults)) << c.name << ": added twice";
        // The remove takes out what the add put in; where that was the entry's line alone (most
        // cases), the file is back byte for byte.
        const auto removed = WithoutVorlaEntries(*updated);
        ASSERT_TRUE(removed) << c.name;
        EXPECT_FALSE(ListsVorla(*removed)) << c.name;
        for (const std::string& line : {Entry, EntryLast}) {
            std::string without = *updated;
            if (const size_t at = without.find(line); at != std::string::npos) without.erase(at, line.size());
            if (without == c.before) {
                EXPECT_EQ(*removed, c.before) << c.name;
                ++exact;
            }
        }
    }
    EXPECT_GE(exact, 8);
    EXPECT_FALSE(WithoutVorlaEntries(PanelHead + PanelList + PanelTail));
    // Every entry that names vorla goes, a disabled one and one in another spelling too.
    EXPECT_EQ(WithoutVorlaEntries("programs:\\\n- vorla -root\\n\\\n  maze\\n\\\n"
                                  "  GL: \"Mine\" /usr/libexec/xscreensaver/vorla --root\\n\\\n\n"),
              "programs:\\\n  maze\\n\\\n\n");
    EXPECT_EQ(WithoutVorlaEntries("programs: vorla --root\\n maze \\n\n"), "programs: maze \\n\n");
    // "selected:" keeps naming its program when Vorla went from before it (blank entries uncounted).
    const std::string list = "programs:\\\n  maze\\n\\\n  vorla --root\\n\\\n \\n\\\n  xmatrix\\n\\\n"
                             "- vorla\\n\\\n  galaxy\\n\\\n\n";
    const std::string kept = "programs:\\\n  maze\\n\\\n \\n\\\n  xmatrix\\n\\\n  galaxy\\n\\\n\n";
    const std::pair<const char*, const char*> selections[] = {
        {"selected:\t0\n", "selected:\t0\n"},   {"selected:\t1\n", "selected:\t1\n"},
        {"selected:\t2\n", "selected:\t1\n"},   {"selected: 4 \r\n", "selected: 2 \r\n"},
        {"selected:\t9\n", "selected:\t9\n"},   {"selected:\t4x\n", "selected:\t4x\n"},
        {"# selected: 4\n", "# selected: 4\n"},
    };
    for (const auto& [before, after] : selections) {
        EXPECT_EQ(WithoutVorlaEntries(std::string(before) + list), std::string(after) + kept) << before;
        EXPECT_EQ(WithoutVorlaEntries(list + before), kept + after) << before;
    }
    EXPECT_EQ(ProgramsListed(list),
              (std::vector<std::string>{"maze", "vorla", "xmatrix", "vorla", "galaxy"}));
    EXPECT_EQ(*WithVorlaEntry("", ""), "programs:\t\\\n" + Entry + "\n");
}

// The programs of the list as the daemon counts them for "selected:" (blank entries skipped): the
// ones before stay where they were and Vorla comes last.
TEST(XscreensaverList, EveryPositionKeepsItsProgram) {
    auto programs = [](const std::string& file) { return ProgramsListed(file); };
    const std::string file = PanelHead + PanelList + PanelTail;
    std::vector<std::string> expected = {"maze", "superquadrics", "xmatrix"};
    EXPECT_EQ(programs(file), expected);
    expected.push_back("vorla");
    EXPECT_EQ(programs(*WithVorlaEntry(file, "")), expected);
    const std::string continued = "programs: \\\n  maze \\n\\\n\\n\\\n  galaxy --count 5 \\\n --cycles 100\n";
    EXPECT_EQ(programs(*WithVorlaEntry(continued, "")),
              (std::vector<std::string>{"maze", "galaxy", "vorla"}));
}

TEST(XscreensaverList, ANamedVorlaInAnySpellingCountsAsListed) {
    for (const char* listed : {"programs: vorla --root \\n\\\n\n", "programs:\\\n-  vorla -root\\n\\\n\n",
                               "programs:\\\n  GL: \"Mine\" /usr/libexec/xscreensaver/vorla --root\\n\n",
                               "PROGRAMS:\\\n  maze\\n\\\n  \"Kel Vorla\"  vorla --root \\n\n"})
        EXPECT_TRUE(ListsVorla(listed)) << listed;
    // Not read by the daemon: a comment, another resource, a list it does not take (a key with a
    // "*", an earlier one), an entry continued into another's arguments.
    for (const char* unlisted :
         {"programs: vorlax --root\\n\n", "# programs: vorla\n", "mode: vorla\n",
          "programs:\\\n  maze --root\\n\\\n\nother: vorla\n",
          "*programs:\\\n  maze\\n\\\n  \"Kel Vorla\"  vorla --root \\n\n",
          "programs: vorla\nprograms: maze\n", "# \\\nprograms: vorla\n", "programs: galaxy \\\n vorla\n"})
        EXPECT_FALSE(ListsVorla(unlisted)) << unlisted;
}

TEST(XscreensaverList, FileIsReplacedWholeAndKeepsItsMode) {
    const std::string dir = ::testing::TempDir() + "vorla-xscreensaver-list";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/.xscreensaver", link = dir + "/link";
    std::ofstream(file) << "programs:\tmaze --root\t\\n\\\n\n";
    chmod(file.c_str(), 0600);
    std::filesystem::create_symlink(file, link);
    EXPECT_NE(AddToXscreensaverList(link, dir + "/no-defaults").find("added"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "programs:\tmaze --root\t\\n\\\n" + Entry + "\n");
    struct stat st {};
    stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(AddToXscreensaverList(file, "").find("already lists vorla"), std::string::npos);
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
    const bool root = geteuid() == 0;
    auto inChild = [&](const std::string& path) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(10); // a hang fails the case
            if (root && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(77);
            try {
                AddToXscreensaverList(path, "");
            } catch (const std::runtime_error& failure) {
                std::fprintf(stderr, "%s\n", failure.what());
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
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid()) << "the read-only file was replaced";
    std::filesystem::remove_all(file);
    chmod(dir.c_str(), 0555);
    EXPECT_EQ(WEXITSTATUS(inChild(dir + "/.xscreensaver")), 0) << "a directory it cannot write in";
    EXPECT_EQ(entries(), 0);
    chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Root (sudo keeping HOME) edits a user's file: it stays the user's, with its mode; a new one
// belongs to the owner of the directory. Where the owner cannot be kept (a user replacing another's
// file it may write), nothing changes and the reason is one line.
TEST(XscreensaverList, TheFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    const std::string dir = ::testing::TempDir() + "vorla-xscreensaver-owner";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(chown(dir.c_str(), Nobody, NoGroup), 0);
    const std::string file = dir + "/.xscreensaver";
    std::ofstream(file) << "programs:\tmaze --root\t\\n\\\n\n";
    ASSERT_EQ(chown(file.c_str(), Nobody, NoGroup), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_NE(AddToXscreensaverList(file, "").find("added"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(st.st_gid, NoGroup);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string created = dir + "/new";
    EXPECT_NE(AddToXscreensaverList(created, "").find("created"), std::string::npos);
    ASSERT_EQ(stat(created.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody) << "a new file in the user's directory";
    EXPECT_EQ(st.st_gid, NoGroup);

    // nobody may write root's file but cannot give the new one to root.
    const std::string roots = dir + "/roots";
    std::ofstream(roots) << "programs:\tmaze --root\t\\n\\\n\n";
    chmod(roots.c_str(), 0666);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0) _exit(77);
        try {
            AddToXscreensaverList(roots, "");
        } catch (const std::runtime_error& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            _exit(std::string(failure.what()).find("cannot keep the owner and group (0:0)") !=
                          std::string::npos
                      ? 0
                      : 3);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as nobody";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(stat(roots.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "root's file was replaced";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3) << "a temporary file was left";
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Files put together from the pieces that make the daemon's rules hard (continuations, escapes,
// comments that go on, other resources, CR LF, no final newline): whatever the file, the add keeps
// the programs the daemon counts, in their order, and puts Vorla after them, once.
TEST(XscreensaverList, AnyFileKeepsItsProgramsInOrderWithVorlaLast) {
    const char* const pieces[] = {"programs:",
                                  "programs:\t\\",
                                  "PROGRAMS: maze \\n\\",
                                  "  maze --root \\n\\",
                                  "  galaxy \\",
                                  "     --cycles 5",
                                  "\\n",
                                  "",
                                  "\t\\",
                                  "# old \\",
                                  "! note",
                                  "textLiteral: say \\",
                                  "programs: xmatrix\\n",
                                  "- GL: \"Name\" gears \\n\\",
                                  "mode: one\r",
                                  "\\\\",
                                  "  a\\tb \\n\\n\\",
                                  " \\n \\n",
                                  "selected: 3"};
    std::mt19937 random(20261220);
    for (int round = 0; round < 5000; ++round) {
        std::string file;
        const int lines = static_cast<int>(random() % 9);
        for (int i = 0; i < lines; ++i) {
            file += pieces[random() % std::size(pieces)];
            if (i + 1 < lines || random() % 4 != 0) file += '\n';
        }
        SCOPED_TRACE(::testing::PrintToString(file));
        const std::vector<std::string> before = ProgramsListed(file);
        const std::optional<std::string> updated = WithVorlaEntry(file, "");
        if (ListsVorla(file)) {
            EXPECT_FALSE(updated);
            continue;
        }
        ASSERT_TRUE(updated);
        std::vector<std::string> expected = before;
        expected.push_back("vorla");
        ASSERT_EQ(ProgramsListed(*updated), expected);
        EXPECT_FALSE(WithVorlaEntry(*updated, ""));
        const std::optional<std::string> removed = WithoutVorlaEntries(*updated);
        ASSERT_TRUE(removed);
        EXPECT_EQ(ProgramsListed(*removed), before) << ::testing::PrintToString(*removed);
    }
}

} // namespace

namespace {

// vorla --add-to-xscreensaver then --remove-from-xscreensaver: the file as it was, byte for byte,
// mode kept; a second remove changes nothing.
TEST(XscreensaverList, AnAddThenARemoveLeaveTheFileAsItWas) {
    const std::string dir = ::testing::TempDir() + "vorla-xscreensaver-remove";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/.xscreensaver";
    const std::string original = PanelHead + PanelList + PanelTail;
    std::ofstream(file) << original;
    ASSERT_EQ(chmod(file.c_str(), 0604), 0);
    auto text = [&] {
        std::stringstream in;
        in << std::ifstream(file).rdbuf();
        return in.str();
    };
    EXPECT_NE(AddToXscreensaverList(file, "").find("added"), std::string::npos);
    ASSERT_NE(text(), original);
    EXPECT_NE(RemoveFromXscreensaverList(file).find("removed vorla"), std::string::npos);
    EXPECT_EQ(text(), original);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_NE(RemoveFromXscreensaverList(file).find("lists no vorla; nothing changed"), std::string::npos);
    EXPECT_NE(RemoveFromXscreensaverList(dir + "/none").find("does not exist"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
    std::filesystem::remove_all(dir);
}

// Run as root for another user's home (sudo keeping HOME), a link in the file's place and a file
// that the home's owner does not own are refused by the add and the remove alike, and the file
// they point to or are stays as it was; the user's own file is edited and stays the user's.
TEST(XscreensaverList, RootRefusesALinkAndAFileTheHomesOwnerDoesNotOwn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string dir = ::testing::TempDir() + "vorla-xscreensaver-root";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/home");
    const std::string home = dir + "/home", file = home + "/.xscreensaver", roots = dir + "/roots";
    ASSERT_EQ(chown(home.c_str(), Nobody, NoGroup), 0);
    const std::string list = "programs:\tmaze --root\t\\n\\\n\n";
    const std::string listed = "programs:\tmaze --root\t\\n\\\n" + Entry + "\n";
    auto bytes = [](const std::string& path) {
        std::stringstream in;
        in << std::ifstream(path).rdbuf();
        return in.str();
    };
    struct Case {
        const char* name;
        std::string target; // what the file in the home is or points to: root's
        bool link;
        const char* reason;
    };
    const Case cases[] = {
        {"a link to root's file", roots, true, "is a symbolic link"},
        {"root's file in the user's home", file, false, "belongs to root, not to nobody"},
    };
    for (const Case& c : cases) {
        for (const std::string& content : {list, listed}) {
            SCOPED_TRACE(std::string(c.name) + (content == list ? ", add" : ", remove"));
            std::filesystem::remove(file);
            std::ofstream(c.target) << content;
            if (c.link) std::filesystem::create_symlink(c.target, file);
            try {
                if (content == list)
                    AddToXscreensaverList(file, "");
                else
                    RemoveFromXscreensaverList(file);
                ADD_FAILURE() << "not refused";
            } catch (const std::runtime_error& refused) {
                EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos) << refused.what();
                EXPECT_NE(std::string(refused.what()).find("nothing changed"), std::string::npos)
                    << refused.what();
            }
            EXPECT_EQ(bytes(c.target), content);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), {}), 1)
                << "a temporary file was left";
        }
    }
    EXPECT_EQ(geteuid(), 0u) << "root's rights were not taken back";
    std::filesystem::remove(file);
    std::ofstream(file) << list;
    ASSERT_EQ(chown(file.c_str(), Nobody, NoGroup), 0);
    EXPECT_NE(AddToXscreensaverList(file, "").find("added"), std::string::npos);
    EXPECT_EQ(bytes(file), listed);
    EXPECT_NE(RemoveFromXscreensaverList(file).find("removed"), std::string::npos);
    EXPECT_EQ(bytes(file), list);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getegid(), 0u);
    std::filesystem::remove_all(dir);
}

} // namespace
