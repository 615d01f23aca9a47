/*
 * Plants ini files byte for byte in a scratch directory and checks what the Win32-style profile
 * readers return for them. A test writes a file, asks GetPrivateProfileStringA or
 * GetPrivateProfileIntA for a name, and compares both the text and the returned count. The bare
 * names used here reach the planted files because the fixture makes the scratch directory the
 * settings directory before the test body runs. The last two tests drop that setting and let
 * environment variables choose the directory, so they hold guards that put the variables back.
 */
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <optional>

using namespace vorla::emu;
using vorla::testing::FileBytes;
using vorla::testing::PlantFile;
using vorla::testing::ScratchDir;

class ProfileReadTest : public vorla::testing::ProfileFixture {};

// Whatever the file holds, reading never fails: a value is found or the default is returned.
TEST_F(ProfileReadTest, ReadsWhateverTheFileHolds) {
    // 151 is odd, so the sequence runs through all 256 byte values before it repeats, sixteen
    // times in 4096 bytes. NUL, CR, LF, brackets and '=' therefore all occur, and the bytes are
    // the same on each run.
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 151 + 7) % 256);
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        const char* what;
        std::optional<std::string> file; // nullopt: no file at all
        const char* section;
        const char* key;
        std::string text; // GetPrivateProfileStringA with default "dflt" into 64 bytes
        UINT number;      // GetPrivateProfileIntA with default 77
    };
    // Files with a NUL inside are built with an explicit length, since a plain C string would stop
    // at the first NUL. One literal is split after \0 because "\05" would be read as a single
    // octal escape. The number follows its own rules: an empty value gives the default 77, while a
    // value without leading digits gives 0. Digits beyond 32 bits wrap, so 99999999999 - 23 *
    // 4294967296 = 1215752191, and -5 comes back as 4294967291.
    const Case cases[] = {
        {"no file", std::nullopt, "S", "k", "dflt", 77},
        {"empty file", "", "S", "k", "dflt", 77},
        {"binary garbage", garbage, "S", "k", "dflt", 77},
        {"garbage before a section", std::string("\0\x01\xFF\xFE\x80zz\n", 8) + "[S]\nk=1\n", "S", "k", "1",
         1},
        {"NUL byte in a value: the value ends there",
         std::string("[S]\nk=4\0"
                     "5\n",
                     10),
         "S", "k", "4", 4},
        {"NUL byte in a section name: the name ends there", std::string("[S\0x]\nk=6\n", 10), "S", "k", "6",
         6},
        {"CRLF", "[S]\r\nk=12\r\n", "S", "k", "12", 12},
        {"no final newline", "[S]\nk=34", "S", "k", "34", 34},
        {"a megabyte line", "[S]\nlong=" + megabyte + "\nk=5\n", "S", "k", "5", 5},
        {"a megabyte value, truncated", "[S]\nlong=" + megabyte + "\n", "S", "long", std::string(63, 'x'), 0},
        {"a megabyte section name", "[" + megabyte + "]\nk=1\n[S]\nk=6\n", "S", "k", "6", 6},
        {"section twice: the first counts", "[S]\nk=1\n[T]\n[S]\nk=2\nj=3\n", "S", "k", "1", 1},
        {"section twice: keys of the second unseen", "[S]\nk=1\n[S]\nj=3\n", "S", "j", "dflt", 77},
        {"key twice: the first counts", "[S]\nk=1\nk=2\n", "S", "k", "1", 1},
        {"spaces around '='", "[S]\n  k \t=  42  \n", "S", "k", "42", 42},
        {"spaces around the section name", "[  S ]\nk=3\n", "S", "k", "3", 3},
        {"spaces in the asked names", "[S]\nk=3\n", " S ", " k ", "3", 3},
        {"negative", "[S]\nk=-5\n", "S", "k", "-5", 0u - 5u},
        {"plus sign and trailing text", "[S]\nk=+12abc\n", "S", "k", "+12abc", 12},
        {"letters", "[S]\nk=abc\n", "S", "k", "abc", 0},
        {"a sign alone", "[S]\nk=-\n", "S", "k", "-", 0},
        {"wraps modulo 2^32", "[S]\nk=99999999999\n", "S", "k", "99999999999", 1215752191u},
        {"4294967295", "[S]\nk=4294967295\n", "S", "k", "4294967295", 4294967295u},
        {"empty value", "[S]\nk=\n", "S", "k", "", 77},
        {"key without '='", "[S]\nk\n", "S", "k", "", 77},
        {"quoted", "[S]\nk=\"  7 \"\n", "S", "k", "  7 ", 7},
        {"one quote only", "[S]\nk=\"7\n", "S", "k", "\"7", 0},
        {"quotes inside kept", "[S]\nk=a\"b\"\n", "S", "k", "a\"b\"", 0},
        {"BOM", "\xEF\xBB\xBF[S]\nk=8\n", "S", "k", "8", 8},
        {"case-insensitive names", "[screen SAVER.vorla]\nNUMPTS=9\n", "Screen Saver.Vorla", "NumPts", "9",
         9},
        {"comment is not a key", "[S]\n;k=1\n", "S", "k", "dflt", 77},
        {"key before any section", "k=1\n[S]\n", "S", "k", "dflt", 77},
        {"unclosed section header", "[S\nk=2\n", "S", "k", "2", 2},
        {"other section", "[T]\nk=1\n", "S", "k", "dflt", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case has to go, or a case with no file would read that one.
        std::remove((dir / "test.ini").c_str());
        if (c.file) PlantFile(dir / "test.ini", *c.file);
        char out[64];
        // The filler makes a missing terminator visible: out[n] would still be '#'. The index
        // stays in range because the count is at most 63 for a 64-byte buffer.
        std::memset(out, '#', sizeof out);
        const DWORD n = GetPrivateProfileStringA(c.section, c.key, "dflt", out, sizeof out, "test.ini");
        EXPECT_EQ(std::string(out, n), c.text);
        EXPECT_EQ(out[n], '\0');
        EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, 77, "test.ini"), c.number);
    }
}

// Something other than a regular file in the file's place reads as empty and is never replaced.
TEST_F(ProfileReadTest, OnlyRegularFilesAreRead) {
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a
    // reader that simply opened and read these names would hang instead of failing. The first two
    // names resolve in the scratch directory; the third is absolute and used as given.
    ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "dir.ini");
    for (const char* name : {"fifo.ini", "dir.ini", "/dev/zero"}) {
        EXPECT_EQ(GetPrivateProfileIntA("S", "k", 77, name), 77u) << name;
        EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "1", name)) << name;
    }
}

// The size includes the terminator and the result does not: "abcdef" into 6 bytes gives "abcde"
// and 5, into 1 byte gives an empty string and 0. A default is returned under the same limit after
// its trailing spaces are dropped, so "xyz  " yields 3, and a null default acts as an empty one.
TEST_F(ProfileReadTest, StringsAreTruncatedAsWin32Does) {
    PlantFile(dir / "t.ini", "[S]\nk=abcdef\n");
    struct Case {
        const char* key;
        const char* defaultText;
        DWORD size;
        DWORD result;
        const char* text;
    };
    const Case cases[] = {
        {"k", "", 7, 6, "abcdef"},      {"k", "", 6, 5, "abcde"},    {"k", "", 1, 0, ""},
        {"none", "xyz  ", 8, 3, "xyz"}, {"none", "xyz", 3, 2, "xy"}, {"none", nullptr, 8, 0, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(GetPrivateProfileStringA("S", c.key, c.defaultText, out, c.size, "t.ini"), c.result);
        EXPECT_STREQ(out, c.text);
        // The byte just past the stated size must keep its filler. The largest size used is 8,
        // well inside the 16-byte array.
        EXPECT_EQ(out[c.size], '#');
    }
    // A null buffer of size 0 is accepted and nothing is written.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", nullptr, 0, "t.ini"), 0u);
}

// Names are listed one after another, each with its own NUL, and one more NUL ends the list. The
// result counts everything but that last NUL: 6 + 1 + 7 + 1 = 15 for NumPts and SAVED_0, which is
// why the comparison takes n + 1 bytes. Comment lines are not listed.
TEST_F(ProfileReadTest, NullKeyListsTheSectionsKeys) {
    PlantFile(dir / "t.ini", "[S]\nNumPts=2\n; note\nSAVED_0=a\n\n[T]\nz=1\n");
    char out[64];
    DWORD n = GetPrivateProfileStringA("s", nullptr, "", out, sizeof out, "t.ini");
    EXPECT_EQ(std::string(out, n + 1), std::string("NumPts\0SAVED_0\0\0", 16));
    n = GetPrivateProfileStringA("S", nullptr, "", out, 10, "t.ini"); // cut, still ends with two zeros
    // A list that does not fit returns the size minus 2: in 10 bytes "NumPts", its NUL and "S"
    // make 8, and the two closing NULs fill the rest.
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::string(out, 10), std::string("NumPts\0S\0\0", 10));
    // With a null section the section names are listed in the same format: "S" and "T" with their
    // NULs count 4.
    n = GetPrivateProfileStringA(nullptr, nullptr, "", out, sizeof out, "t.ini");
    EXPECT_EQ(std::string(out, n + 1), std::string("S\0T\0\0", 5));
}

// A slash in the name decides: with one, even in "./x.ini", the path is kept as it is; without one
// it is joined to the settings directory.
TEST_F(ProfileReadTest, BareNamesResolveInTheSettingsDirectoryAndPathsAsGiven) {
    EXPECT_EQ(ResolveProfilePath("control.ini"), dir / "control.ini");
    EXPECT_EQ(ResolveProfilePath("/etc/x.ini"), "/etc/x.ini");
    EXPECT_EQ(ResolveProfilePath("./x.ini"), "./x.ini");
    vorla::testing::EnvGuard config("VORLA_CONFIG_DIR"), xdg("XDG_CONFIG_HOME"), home("HOME");
    // The fixture's directory no longer applies from here, and the environment chooses.
    // VORLA_CONFIG_DIR is taken as it stands, XDG_CONFIG_HOME gets "/vorla" appended, and HOME
    // gets "/.config/vorla". A relative XDG_CONFIG_HOME is passed over in favour of HOME, whereas
    // a relative VORLA_CONFIG_DIR stops the search.
    SetSettingsDirectory("");
    struct Case {
        const char* config;
        const char* xdg;
        const char* home;
        const char* dir;
    };
    const Case cases[] = {
        {"/somewhere/cfg", "/xdg", "/home/u", "/somewhere/cfg"},
        {nullptr, "/xdg", "/home/u", "/xdg/vorla"},
        {"", "relative", "/home/u", "/home/u/.config/vorla"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/vorla"},
        // A relative VORLA_CONFIG_DIR names no directory at all (the hosts refuse to start).
        {"cfg", "/xdg", "/home/u", ""},
        {"./cfg", nullptr, "/home/u", ""},
    };
    for (const Case& c : cases) {
        config.Set(c.config);
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(SettingsDirectory(), c.dir);
        // Repeats the rule for the expected error: the variable is set, not empty, and does not
        // begin with a slash.
        const bool refused = c.config != nullptr && *c.config != '\0' && *c.config != '/';
        EXPECT_EQ(SettingsDirectoryError().empty(), !refused) << SettingsDirectoryError();
    }
}

// With a relative VORLA_CONFIG_DIR nothing is read from or written to the current directory.
TEST_F(ProfileReadTest, ARelativeConfigDirectoryReadsAndWritesNothing) {
    vorla::testing::EnvGuard config("VORLA_CONFIG_DIR");
    SetSettingsDirectory("");
    const std::string cwd = std::filesystem::current_path();
    // The planted file lies in the current directory on purpose. If an unresolved name fell
    // through to a plain relative open, the read would give 1 instead of the default 7, and the
    // write would change the bytes checked below.
    std::filesystem::current_path(dir.path());
    PlantFile(dir / "control.ini", "[S]\nk=1\n");
    config.Set(".");
    EXPECT_EQ(ResolveProfilePath("control.ini"), "");
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", 7, "control.ini"), 7u);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "2", "control.ini"));
    EXPECT_EQ(FileBytes(dir / "control.ini"), "[S]\nk=1\n");
    EXPECT_EQ(SettingsDirectoryError(), "VORLA_CONFIG_DIR must be an absolute path, not \".\"");
    // The working directory belongs to the whole process, so it is put back before the fixture
    // deletes the directory it points to. The checks above are EXPECTs, which do not return early
    // and skip this line.
    std::filesystem::current_path(cwd);
}
