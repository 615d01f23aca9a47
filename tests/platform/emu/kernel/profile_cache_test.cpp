// The profile service's parsed copy of a file: seen to change when another program changes the file,
// read again after our own write; the size bound; updates written once; why a write failed.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/scratch_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorla::emu;
using vorla::testing::CannotRunUnprivileged;
using vorla::testing::Entries;
using vorla::testing::FileBytes;
using vorla::testing::PlantFile;
using vorla::testing::RunUnprivileged;
using vorla::testing::ScratchDir;

namespace {

constexpr const char* Section = "Screen Saver.Vorla";

std::string Read(const char* key, const char* file = "control.ini") {
    char text[64] = {};
    GetPrivateProfileStringA(Section, key, "<none>", text, sizeof text, file);
    return text;
}

timespec ModifiedOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
}

void SetModified(const std::string& path, timespec when) {
    const timespec times[2] = {when, when};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Rewrites the file in place (same inode), keeping or setting its modification time.
void RewriteInPlace(const std::string& path, const std::string& bytes, timespec modified) {
    PlantFile(path, bytes);
    SetModified(path, modified);
}

} // namespace

class ProfileCacheTest : public vorla::testing::ProfileFixture {};

// Another program's change shows at the next lookup whatever it keeps: the same size with a new
// modification time, or the same size and time on a new inode (a rename). After a write of ours the
// file is read again, even when someone changes it at once keeping our write's size and time.
TEST_F(ProfileCacheTest, ChangesByOthersShowAndOurWritesAreReadAgain) {
    PlantFile(File(), "[Screen Saver.Vorla]\nk=aaaa\n");
    ASSERT_EQ(Read("k"), "aaaa");

    timespec later = ModifiedOf(File());
    later.tv_sec += 5;
    RewriteInPlace(File(), "[Screen Saver.Vorla]\nk=bbbb\n", later);
    EXPECT_EQ(Read("k"), "bbbb") << "same size, new modification time";

    PlantFile(dir / "other.ini", "[Screen Saver.Vorla]\nk=cccc\n");
    SetModified(dir / "other.ini", ModifiedOf(File()));
    std::filesystem::rename(dir / "other.ini", File());
    EXPECT_EQ(Read("k"), "cccc") << "same size and time, new inode";

    ASSERT_TRUE(WritePrivateProfileStringA(Section, "k", "dddd", "control.ini"));
    RewriteInPlace(File(), "[Screen Saver.Vorla]\nk=eeee\n", ModifiedOf(File()));
    EXPECT_EQ(Read("k"), "eeee") << "our write is not taken for the file's state";
}

// A hostile file costs nothing: one over the bound reads as empty and is never replaced.
TEST_F(ProfileCacheTest, AFileOverTheBoundIsNeitherReadNorReplaced) {
    const std::string head = "[Screen Saver.Vorla]\nNumPts=3\n;";
    PlantFile(File(), head);
    ASSERT_EQ(truncate(File().c_str(), MaxProfileFileSize + 1), 0); // the rest reads as a comment of NULs
    EXPECT_EQ(GetPrivateProfileIntA(Section, "NumPts", 2, "control.ini"), 2u);
    EXPECT_FALSE(WritePrivateProfileStringA(Section, "NumPts", "4", "control.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(std::filesystem::file_size(File()), static_cast<uintmax_t>(MaxProfileFileSize + 1));
    std::string start(head.size(), '\0');
    std::ifstream(File(), std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, head);
    EXPECT_NE(ProfileFileError("control.ini").find("larger than 8 MiB"), std::string::npos)
        << ProfileFileError("control.ini");

    ASSERT_EQ(truncate(File().c_str(), MaxProfileFileSize), 0);
    EXPECT_EQ(GetPrivateProfileIntA(Section, "NumPts", 2, "control.ini"), 3u) << "a file at the bound reads";
    EXPECT_EQ(ProfileFileError("control.ini"), "");

    // Lines cost more than their bytes: a file of too many short ones is refused as well.
    PlantFile(File(), head + "\n" + std::string(static_cast<size_t>(MaxProfileFileLines), '\n'));
    EXPECT_EQ(GetPrivateProfileIntA(Section, "NumPts", 2, "control.ini"), 2u);
    EXPECT_FALSE(WritePrivateProfileStringA(Section, "NumPts", "4", "control.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_NE(ProfileFileError("control.ini").find("lines"), std::string::npos)
        << ProfileFileError("control.ini");
}

// An update's changes reach the file together at its end; a failure then leaves the old file.
TEST_F(ProfileCacheTest, AnUpdateWritesOnceAndAFailedOneLeavesTheFile) {
    const std::string original = "; mine\n[Screen Saver.Vorla]\nNumPts=2\n";
    PlantFile(File(), original);
    ASSERT_TRUE(BeginProfileUpdate("control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA(Section, "NumPts", "3", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA(Section, "Density", "40", "control.ini"));
    EXPECT_EQ(Read("NumPts"), "3") << "the update's own copy answers";
    EXPECT_EQ(FileBytes(File()), original) << "nothing written before the end";
    // Another file of the same directory is written at once (under the lock the update holds).
    EXPECT_TRUE(WritePrivateProfileStringA(Section, "k", "1", "other.ini"));
    EXPECT_EQ(FileBytes(dir / "other.ini"), "[Screen Saver.Vorla]\nk=1\n");
    EXPECT_FALSE(BeginProfileUpdate("other.ini")) << "updates do not nest";
    EXPECT_TRUE(EndProfileUpdate("control.ini"));
    EXPECT_EQ(FileBytes(File()), "; mine\n[Screen Saver.Vorla]\nNumPts=3\nDensity=40\n");

    ASSERT_TRUE(BeginProfileUpdate("control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA(Section, "NumPts", "4", "control.ini"));
    FailNextFileReplace(ENOSPC);
    EXPECT_FALSE(EndProfileUpdate("control.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(Read("NumPts"), "3") << "the lookups after a failed update read the file";
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"control.ini", "other.ini"}));
}

// Inside an update, a file of the same directory named another way (through "." or a link to the
// directory) is written at once under the lock the update holds, not left waiting for it.
TEST_F(ProfileCacheTest, AnUpdateDoesNotWaitForItsOwnLock) {
    const std::string link = dir / "again";
    ASSERT_EQ(symlink(dir.path().c_str(), link.c_str()), 0);
    for (const std::string& other : {dir.path() + "/./other.ini", link + "/other.ini"}) {
        SCOPED_TRACE(other);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(5); // waiting for itself fails the case
            const bool written = BeginProfileUpdate("control.ini") &&
                                 WritePrivateProfileStringA(Section, "k", "1", other.c_str()) &&
                                 EndProfileUpdate("control.ini");
            _exit(written ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(FileBytes(dir / "other.ini"), "[Screen Saver.Vorla]\nk=1\n");
        std::filesystem::remove(dir / "other.ini");
    }
}

// A reset returns the profile service to its start: an open update ends (its lock released, nothing
// written), the parsed copies and an injected fault are dropped.
TEST_F(ProfileCacheTest, AResetEndsAnOpenUpdateAndDropsAFault) {
    PlantFile(File(), "[Screen Saver.Vorla]\nNumPts=2\n");
    ASSERT_TRUE(BeginProfileUpdate("control.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA(Section, "NumPts", "3", "control.ini"));
    FailNextFileReplace(ENOSPC);
    ResetKernel();
    SetSettingsDirectory(dir.path());
    EXPECT_EQ(Read("NumPts"), "2") << "the ended update's copy still answers";
    EXPECT_TRUE(BeginProfileUpdate("control.ini")) << "the ended update is still open";
    EXPECT_TRUE(WritePrivateProfileStringA(Section, "NumPts", "4", "control.ini"));
    EXPECT_TRUE(EndProfileUpdate("control.ini")) << "the dropped fault still fails the write";
    EXPECT_EQ(FileBytes(File()), "[Screen Saver.Vorla]\nNumPts=4\n");
}

// Each way a write fails says why, and leaves what was there.
TEST_F(ProfileCacheTest, AFailedWriteSaysWhy) {
    struct Case {
        const char* name;
        void (*plant)(const std::string& path);
        DWORD error;
    };
    const Case cases[] = {
        {"a dangling symbolic link",
         [](const std::string& p) { EXPECT_EQ(symlink("/nonexistent/vorla/control.ini", p.c_str()), 0); },
         ERROR_PATH_NOT_FOUND},
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, ERROR_BAD_FILE_TYPE},
        {"a link to /dev/null", [](const std::string& p) { EXPECT_EQ(symlink("/dev/null", p.c_str()), 0); },
         ERROR_BAD_FILE_TYPE},
        {"a directory", [](const std::string& p) { mkdir(p.c_str(), 0700); }, ERROR_BAD_FILE_TYPE},
        {"a full disk",
         [](const std::string& p) {
             PlantFile(p, "[Screen Saver.Vorla]\nNumPts=2\n");
             FailNextFileReplace(ENOSPC);
         },
         ERROR_DISK_FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(File());
        c.plant(File());
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(WritePrivateProfileStringA(Section, "NumPts", "3", "control.ini"));
        EXPECT_EQ(GetLastError(), c.error);
        char text[256] = {};
        EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), 0, text, sizeof text,
                                 nullptr),
                  0u);
        FailNextFileReplace(0);
        std::filesystem::remove_all(File());
    }
}

// A file that its user may not write is not replaced by a rename in a directory the user may write
// (as root, in a child that runs as nobody).
TEST_F(ProfileCacheTest, AReadOnlyFileIsNotReplaced) {
    const std::string original = "[Screen Saver.Vorla]\nNumPts=2\n";
    PlantFile(File(), original);
    chmod(File().c_str(), 0444);
    const bool root = geteuid() == 0;
    if (root) {
        // The directory is nobody's; the file stays root's.
        constexpr uid_t Nobody = 65534;
        if (chown(dir.path().c_str(), Nobody, Nobody) != 0) GTEST_SKIP() << "cannot give the directory away";
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        const BOOL written = WritePrivateProfileStringA(Section, "NumPts", "3", "control.ini");
        _exit(written ? 1 : GetLastError() == ERROR_ACCESS_DENIED ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (root) {
        EXPECT_EQ(chown(dir.path().c_str(), 0, 0), 0);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as nobody";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the write must fail with ERROR_ACCESS_DENIED (exit " << WEXITSTATUS(status) << ")";
    EXPECT_EQ(FileBytes(File()), original);
    struct stat st {};
    stat(File().c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_uid, geteuid()) << "the file still belongs to its owner";
    chmod(File().c_str(), 0600);
}

// A settings directory that cannot be made gives the reason of the step that failed, not "no such
// file": a file where the directory or one of its parents should be, a parent that this user may not
// write (run as nobody under root). Reading through such a directory says the same.
TEST_F(ProfileCacheTest, ASettingsDirectoryThatCannotBeMadeSaysWhy) {
    PlantFile(dir / "file", "not a directory\n");
    ASSERT_EQ(mkdir((dir / "locked").c_str(), 0555), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0); // anyone may look in, only we may write
    struct Case {
        const char* name;
        std::string settings;
        DWORD error;
    };
    const Case cases[] = {
        {"a file in the directory's place", dir / "file", ERROR_DIRECTORY},
        {"a file in a parent's place", dir / "file/vorla", ERROR_DIRECTORY},
        {"a parent this user may not write", dir / "locked/.config/vorla", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSettingsDirectory(c.settings);
        const int result = RunUnprivileged([&c] {
            SetLastError(ERROR_SUCCESS);
            const BOOL updated = BeginProfileUpdate("control.ini") &&
                                 WritePrivateProfileStringA(Section, "NumPts", "3", "control.ini") &&
                                 EndProfileUpdate("control.ini");
            const DWORD updateError = GetLastError();
            SetLastError(ERROR_SUCCESS);
            const BOOL written = WritePrivateProfileStringA(Section, "NumPts", "3", "control.ini");
            const DWORD writeError = GetLastError();
            return updated || written ? 1 : updateError != c.error ? 2 : writeError != c.error ? 3 : 0;
        });
        if (result == CannotRunUnprivileged) GTEST_SKIP() << "cannot run as an unprivileged user";
        EXPECT_EQ(result, 0) << "1: written; 2: the update's reason is wrong; 3: the write's reason is wrong";
    }
    SetSettingsDirectory(dir / "file");
    EXPECT_EQ(ProfileFileError("control.ini"), dir / "file/control.ini" + " cannot be read: Not a directory");
    char text[64] = {};
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DIRECTORY, 0, text, sizeof text, nullptr),
              0u);
    EXPECT_STREQ(text, "Not a directory.\r\n");
}
