/*
 * Tests the temporary path and the creating, writing and closing of files through the Win32 calls,
 * then checks the results on the real file system by bytes and permission bits. The temporary path
 * depends on XDG_RUNTIME_DIR, which the fixture guards and the tests set before asking. Most tests
 * work in a scratch directory of their own, while fallback directories under /tmp are removed by
 * hand.
 */
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using namespace vorla::emu;
using vorla::testing::EnvGuard;
using vorla::testing::FileBytes;
using vorla::testing::ModeOf;
using vorla::testing::PlantFile;
using vorla::testing::ScratchDir;

namespace {

// Returns an empty string on failure. A result of the buffer size or more is the size needed, not
// a length written, so the buffer must not be read then.
std::string TempPath() {
    char buffer[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

} // namespace

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetKernel(); }
    void TearDown() override { ResetKernel(); }
    // As a member the guard is built before SetUp and lives until after TearDown, so it spans the
    // whole test.
    EnvGuard runtime{"XDG_RUNTIME_DIR"};
};

TEST_F(FilesTest, TempPathIsAPrivateDirectory) {
    runtime.Set(nullptr);
    const std::string path = TempPath();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(path.rfind("/tmp/vorla-", 0), 0u) << path;
    ASSERT_EQ(path.back(), '/');
    EXPECT_EQ(ModeOf(path), 0700u);
    EXPECT_EQ(TempPath(), path); // made once per process
    // Removes the directory behind the emulation's back, so the next call cannot just repeat the
    // remembered path.
    rmdir(path.c_str());
    const std::string again = TempPath(); // and made anew if it vanished
    EXPECT_EQ(ModeOf(again), 0700u);
    rmdir(again.c_str());
}

TEST_F(FilesTest, TempPathUsesTheRuntimeDirectoryOnlyWhenItIsPrivate) {
    ScratchDir dir;
    chmod(dir.path().c_str(), 0700);
    runtime.Set(dir.path().c_str());
    EXPECT_EQ(TempPath(), dir.path() + "/");
    // Only the mode changes between the two calls, so the permission bits alone decide that the
    // directory is passed over.
    chmod(dir.path().c_str(), 0777);
    const std::string fallback = TempPath();
    EXPECT_EQ(fallback.rfind("/tmp/vorla-", 0), 0u) << fallback;
    rmdir(fallback.c_str());
}

TEST_F(FilesTest, TempPathReportsTheSizeItNeeds) {
    ScratchDir dir;
    chmod(dir.path().c_str(), 0700);
    runtime.Set(dir.path().c_str());
    const DWORD length = static_cast<DWORD>(dir.path().size() + 1); // with the '/'
    char buffer[MAX_PATH];
    std::memset(buffer, '#', sizeof buffer);
    // For a 20-character directory the length is 21 with the slash. A buffer of 21 has no room for
    // the terminator, so the call returns 22 and writes nothing; a buffer of 22 is filled and the
    // call returns 21.
    EXPECT_EQ(GetTempPathA(length, buffer), length + 1);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(GetTempPathA(0, nullptr), length + 1);
    EXPECT_EQ(GetTempPathA(length + 1, buffer), length);
    EXPECT_EQ(std::string(buffer), dir.path() + "/");
}

TEST_F(FilesTest, WritesTheShortcutFilePrivately) {
    ScratchDir dir;
    // The Windows separator has to become a slash, since the file is looked up below as TAVI.URL
    // inside the directory.
    const std::string path = dir.path() + "\\TAVI.URL";
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "[InternetShortcut]\r\nURL=http://example.org/\r\n";
    DWORD written = 0;
    // The - 1 leaves out the literal's terminating NUL, which does not belong in the file.
    EXPECT_TRUE(WriteFile(file, text, sizeof text - 1, &written, nullptr));
    EXPECT_EQ(written, sizeof text - 1);
    EXPECT_TRUE(CloseHandle(file));
    // The first close ended the handle, so closing it again must be refused.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(FileBytes(dir / "TAVI.URL"), text);
    EXPECT_EQ(ModeOf(dir / "TAVI.URL"), 0600u);
    // CREATE_ALWAYS truncates what was there.
    file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(FileBytes(dir / "TAVI.URL"), "");
}

TEST_F(FilesTest, RefusesAPlantedSymlink) {
    ScratchDir dir;
    PlantFile(dir / "victim", "precious");
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "TAVI.URL").c_str()), 0);
    const std::string path = dir.path() + "\\TAVI.URL";
    // Following the link would let CREATE_ALWAYS empty the victim before a single write, so the
    // open itself has to fail.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileBytes(dir / "victim"), "precious");
}

TEST_F(FilesTest, UnsupportedUsesFail) {
    ScratchDir dir;
    const std::string path = dir / "x";
    // Read access is refused even with a valid path in a writable directory.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // Missing parent directories are not created on the way.
    EXPECT_EQ(
        CreateFileA((dir / "no/such/dir").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
        INVALID_HANDLE_VALUE);
    // Starts at a value other than 0, to show that a failed write clears the count instead of
    // leaving it alone.
    DWORD written = 7;
    EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(0x1234), "a", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
}
