/*
 * Writes, replaces and removes profile entries and then compares the whole file byte for byte, so
 * that a change to an untouched line shows up as well. The tests also look at what surrounds the
 * file: modes, symlinks and the names left in the directory, because a write goes through a
 * temporary file that is renamed over the old one. Bare names resolve in the fixture's scratch
 * directory unless a test moves the settings directory first. A refused or failed write must
 * return false and leave the old bytes in place.
 */
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/scratch_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

using namespace vorla::emu;
using vorla::testing::CannotRunUnprivileged;
using vorla::testing::Entries;
using vorla::testing::FileBytes;
using vorla::testing::GiveToUnprivilegedUser;
using vorla::testing::ModeOf;
using vorla::testing::PlantFile;
using vorla::testing::RunUnprivileged;
using vorla::testing::ScratchDir;

namespace {

// The default of -1 marks a key that is absent or a file that cannot be read, since the values
// planted here are positive. It travels through the unsigned result and the cast turns it back
// into -1.
int ReadInt(const char* key, const char* file = "control.ini") {
    return static_cast<int>(GetPrivateProfileIntA("Screen Saver.Vorla", key, -1, file));
}

} // namespace

class ProfileWriteTest : public vorla::testing::ProfileFixture {};

TEST_F(ProfileWriteTest, EditsTouchOnlyTheirLines) {
    // Mixes what an editor of lines could easily disturb: a BOM, CRLF and LF endings, odd spacing,
    // comments, runs of blank lines, and a last line with no newline.
    const std::string original = "\xEF\xBB\xBF; written by hand\r\n"
                                 "[Other]\r\n"
                                 "  Name = Value with  spaces \r\n"
                                 "\r\n"
                                 "[Screen Saver.Vorla]\r\n"
                                 "NumPts = 3   \r\n"
                                 "; my note\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "[Last]\n"
                                 "x=1";
    PlantFile(File(), original);
    EXPECT_TRUE(WritePrivateProfileStringA("screen saver.vorla", "numpts", "4", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "Density", "50", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("Last", "y", "2", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("New", "k", "v", "control.ini"));
    // The replaced line keeps its own spelling and the spaces around '=', though the call said
    // "numpts"; only the value and the spaces after it change. Density goes right after the
    // section's last key, ahead of the comment and blank lines. Added lines end in CRLF even under
    // [Last], whose header ends in LF, and "x=1" gains an ending so that "y=2" starts a line of
    // its own. A new section is set off by a blank line.
    EXPECT_EQ(FileBytes(File()), "\xEF\xBB\xBF; written by hand\r\n"
                                 "[Other]\r\n"
                                 "  Name = Value with  spaces \r\n"
                                 "\r\n"
                                 "[Screen Saver.Vorla]\r\n"
                                 "NumPts = 4\r\n"
                                 "Density=50\r\n"
                                 "; my note\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "[Last]\n"
                                 "x=1\r\n"
                                 "y=2\r\n"
                                 "\r\n"
                                 "[New]\r\n"
                                 "k=v\r\n");
    EXPECT_EQ(ReadInt("NumPts"), 4);
    EXPECT_EQ(ReadInt("Density"), 50);
}

TEST_F(ProfileWriteTest, NewFileAndDirectoryArePrivate) {
    // None of the three levels exists yet, so the write has to create them all, and the checks
    // cover the outermost and innermost for mode 0700.
    SetSettingsDirectory(dir / "a/b/vorla");
    EXPECT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", "3", "control.ini"));
    EXPECT_EQ(FileBytes(dir / "a/b/vorla/control.ini"), "[Screen Saver.Vorla]\nNumPts=3\n");
    EXPECT_EQ(ModeOf(dir / "a/b/vorla/control.ini"), 0600u);
    EXPECT_EQ(ModeOf(dir / "a/b/vorla"), 0700u);
    EXPECT_EQ(ModeOf(dir / "a"), 0700u);
    // A finished write leaves only the target, with no temporary file beside it.
    EXPECT_EQ(Entries(dir / "a/b/vorla"), std::vector<std::string>{"control.ini"});
}

TEST_F(ProfileWriteTest, ReplacingKeepsTheModeAndFollowsASymlink) {
    PlantFile(dir / "real.ini", "[Screen Saver.Vorla]\nNumPts=2\n");
    // 0640 differs from the 0600 a new file gets, so the last check can tell a kept mode from a
    // fresh one.
    chmod((dir / "real.ini").c_str(), 0640);
    ASSERT_EQ(symlink((dir / "real.ini").c_str(), File().c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", "3", "control.ini"));
    // A rename onto the link's own name would put a regular file in its place and leave real.ini
    // with the old value. The link must survive and its target must hold the new text.
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(FileBytes(dir / "real.ini"), "[Screen Saver.Vorla]\nNumPts=3\n");
    EXPECT_EQ(ModeOf(dir / "real.ini"), 0640u);
}

// A null text removes a key and a null key removes a section. Unlike a write, which changes the
// first match, removal takes all matches without regard to case: both NumPts and numpts go, then
// both [A] and [a] with their contents. If one duplicate stayed, it would become the first match
// and the key would still read as present.
TEST_F(ProfileWriteTest, RemovesKeysAndSections) {
    PlantFile(File(), "[A]\nx=1\n\n[Screen Saver.Vorla]\nNumPts=2\nType=4\nnumpts=9\n\n[B]\ny=2\n[a]\nz=3\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", nullptr, "control.ini"));
    EXPECT_EQ(FileBytes(File()), "[A]\nx=1\n\n[Screen Saver.Vorla]\nType=4\n\n[B]\ny=2\n[a]\nz=3\n");
    EXPECT_EQ(ReadInt("NumPts"), -1); // the duplicate went too: the key reads as absent
    EXPECT_TRUE(WritePrivateProfileStringA("a", nullptr, nullptr, "control.ini"));
    EXPECT_EQ(FileBytes(File()), "[Screen Saver.Vorla]\nType=4\n\n[B]\ny=2\n");
    // Removing what is not there succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "Nothing", nullptr, "control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, "control.ini"));
    EXPECT_EQ(FileBytes(File()), "[Screen Saver.Vorla]\nType=4\n\n[B]\ny=2\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, "missing.ini"));
    // Removing from a file that does not exist counts as done and must not create it; FileBytes
    // gives nullopt for a missing file, not an empty string.
    EXPECT_FALSE(FileBytes(dir / "missing.ini"));
}

// Reading takes the first match, so that is the line a write must change for the new value to be
// seen. The second k and the repeated section keep their bytes.
TEST_F(ProfileWriteTest, WritesTheFirstOfDuplicates) {
    PlantFile(File(), "[S]\nk=1\nk=2\n[S]\nk=3\n");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "5", "control.ini"));
    EXPECT_EQ(FileBytes(File()), "[S]\nk=5\nk=2\n[S]\nk=3\n");
}

// A NUL byte ends what a line says: the written key reads back, with or without a '=' before it.
TEST_F(ProfileWriteTest, AWrittenKeyReadsBackWhereALineHoldsANulByte) {
    // The length of 20 keeps both NULs in the string. "a" followed by a NUL counts as a key
    // without '=', so the write replaces that line instead of adding another, and the bytes after
    // the NUL disappear with the old text.
    PlantFile(File(), std::string("[S]\na\0junk\nb=1\0junk\n", 20));
    EXPECT_TRUE(WritePrivateProfileStringA("S", "a", "5", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("S", "b", "6", "control.ini"));
    EXPECT_EQ(FileBytes(File()), "[S]\na=5\nb=6\n");
    EXPECT_EQ(GetPrivateProfileIntA("S", "a", 0, "control.ini"), 5u);
    EXPECT_EQ(GetPrivateProfileIntA("S", "b", 0, "control.ini"), 6u);
}

// Each text would change meaning once it stood in the file. A line break in the value would start
// a new line, here even a new section; the key "a=b" would read back as key "a" with value "b=1";
// a leading ';' would turn the entry into a comment. Blank keys and missing section names are
// refused too. The file is compared after each case, because a refusal must not touch it.
TEST_F(ProfileWriteTest, RefusesTextsThatWouldReadBackAsOtherLines) {
    const std::string original = "[Screen Saver.Vorla]\nSAVED_0=calm\n";
    PlantFile(File(), original);
    struct Case {
        const char* section;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"Screen Saver.Vorla", "SAVED_0", "calm\n[Evil]\nx=1"},
        {"Screen Saver.Vorla", "SAVED_0", "calm\r"},
        {"Screen Saver.Vorla", "a=b", "1"},
        {"Screen Saver.Vorla", "[x]", "1"},
        {"Screen Saver.Vorla", ";x", "1"},
        {"Screen Saver.Vorla", "  ", "1"},
        {"Screen]Saver", "k", "1"},
        {"", "k", "1"},
        {nullptr, "k", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.text, "control.ini")) << c.key;
        EXPECT_EQ(FileBytes(File()), original) << c.key;
    }
}

// A write that was killed before its rename leaves a temporary file beside the old one: the old file
// still reads whole, and the next write succeeds.
TEST_F(ProfileWriteTest, AnInterruptedWriteLeavesTheOldFileReadable) {
    ASSERT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", "3", "control.ini"));
    // The planted name has the form of a temporary file: a dot, the target's name, a dot and six
    // characters. It was only just created, so the next write does not sweep it and it is still
    // listed at the end.
    PlantFile(dir / ".control.ini.Ab12Cd", "[Screen Saver.Vorla]\nNumP");
    EXPECT_EQ(ReadInt("NumPts"), 3);
    EXPECT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", "4", "control.ini"));
    EXPECT_EQ(ReadInt("NumPts"), 4);
    EXPECT_EQ(FileBytes(File()), "[Screen Saver.Vorla]\nNumPts=4\n");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{".control.ini.Ab12Cd", "control.ini"}));
}

// Temporary files of writes killed long ago are swept by the next write; recent ones (a write that may
// still be running) and files of other names stay.
TEST_F(ProfileWriteTest, StaleTemporaryFilesAreSwept) {
    // One name for each outcome: Old123 is old and has a six-character ending, so it goes; New456
    // has the right form but is recent; "toolong" has seven characters; notes.txt has another form
    // altogether.
    for (const char* name :
         {".control.ini.Old123", ".control.ini.New456", ".control.ini.toolong", "notes.txt"})
        PlantFile(dir / name, "x");
    // Access and modification times both move back one hour. New456 is left out of the loop below
    // and keeps its current time.
    const timespec longAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const char* name : {".control.ini.Old123", ".control.ini.toolong", "notes.txt"})
        utimensat(AT_FDCWD, (dir / name).c_str(), longAgo, 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", "4", "control.ini"));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{".control.ini.New456", ".control.ini.toolong",
                                                             "control.ini", "notes.txt"}));
}

TEST_F(ProfileWriteTest, AFailedWriteReturnsFalseAndLeavesNoTrace) {
    // The settings directory cannot be created: a file stands where a parent directory should be.
    PlantFile(dir / "plain", "not a directory");
    SetSettingsDirectory(dir / "plain/vorla");
    EXPECT_FALSE(WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", "3", "control.ini"));
    EXPECT_EQ(FileBytes(dir / "plain"), "not a directory");

    // The name to replace is a directory: the rename fails, the temporary file is removed.
    SetSettingsDirectory(dir.path());
    std::filesystem::create_directory(dir / "taken.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "1", "taken.ini"));
    // The listing proves the cleanup: a temporary file left by the failed rename would appear as a
    // third name.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"plain", "taken.ini"}));
}

// Permission bits do not hold back root, so the attempt runs through RunUnprivileged and the test
// is skipped where that is impossible. The file itself is writable by its owner; the directory is
// what blocks the write, as no temporary file can be created in it.
TEST_F(ProfileWriteTest, AnUnwritableDirectoryLeavesTheFileUnchanged) {
    const std::string original = "[Screen Saver.Vorla]\nNumPts=2\n";
    const std::string locked = dir / "locked";
    std::filesystem::create_directory(locked);
    PlantFile(locked + "/control.ini", original);
    // The scratch directory is handed over as well, since mkdtemp makes it with mode 0700 and
    // another user could not pass through it to reach the file.
    for (const std::string& path : {dir.path(), locked, locked + "/control.ini"})
        ASSERT_TRUE(GiveToUnprivilegedUser(path)) << path;
    // 0500 allows listing and entering but not adding or renaming entries. It is set after the
    // file has been planted, which needs write permission.
    chmod(locked.c_str(), 0500);
    SetSettingsDirectory(locked);
    const int result = RunUnprivileged([] {
        if (ReadInt("NumPts") != 2) return 2; // the file itself stays readable
        return WritePrivateProfileStringA("Screen Saver.Vorla", "NumPts", "3", "control.ini") ? 1 : 0;
    });
    if (result == CannotRunUnprivileged) GTEST_SKIP() << "no unprivileged process to try it with";
    EXPECT_EQ(result, 0) << "1: the write was reported as done; 2: the file could not be read";
    EXPECT_EQ(FileBytes(locked + "/control.ini"), original);
    // The owner gets write permission back so that the contents can be deleted: ScratchDir
    // restores permissions on its top directory only.
    chmod(locked.c_str(), 0700);
    EXPECT_EQ(Entries(locked), std::vector<std::string>{"control.ini"});
}
