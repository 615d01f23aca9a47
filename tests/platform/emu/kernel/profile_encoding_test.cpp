// A profile file's encoding, told by its byte order mark: UTF-16 (little and big endian) reads as
// UTF-8 and is written back whole in UTF-16 of the same byte order, its other sections, comments and
// line endings kept; a UTF-8 mark is kept; nothing is ever written in a second encoding.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorla::emu;
using vorla::testing::FileBytes;
using vorla::testing::PlantFile;

namespace {

constexpr const char* Section = "Screen Saver.Vorla";

enum class Order { Little, Big };

// The file's bytes: the mark FF FE or FE FF, then each code unit in that order. The code units come
// from the compiler's own UTF-16 literals.
std::string Utf16File(Order order, const std::u16string& text) {
    std::string bytes = order == Order::Little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += order == Order::Little ? low : high;
        bytes += order == Order::Little ? high : low;
    }
    return bytes;
}

std::string Read(const char* section, const char* key) {
    char text[128] = {};
    GetPrivateProfileStringA(section, key, "<none>", text, sizeof text, "control.ini");
    return text;
}

const char* Name(Order order) {
    return order == Order::Little ? "UTF-16 LE" : "UTF-16 BE";
}

} // namespace

class ProfileEncodingTest : public vorla::testing::ProfileFixture {};

// A file copied from Windows: UTF-16 with CRLF, another program's section with characters beyond
// ASCII (one beyond the 16-bit plane), a comment. It reads, an edit and a new key change only their
// lines, and the whole file stays UTF-16 of its byte order.
TEST_F(ProfileEncodingTest, AUtf16FileReadsAndIsWrittenBackInUtf16) {
    const std::u16string before = u"; copied from Windows\r\n"
                                  u"[Other]\r\n"
                                  u"Name=Gr\u00fc\u00dfe \u2603 \U0001F600\r\n"
                                  u"\r\n"
                                  u"[Screen Saver.Vorla]\r\n"
                                  u"NumPts=3\r\n"
                                  u"; keep me\r\n";
    const std::u16string after = u"; copied from Windows\r\n"
                                 u"[Other]\r\n"
                                 u"Name=Gr\u00fc\u00dfe \u2603 \U0001F600\r\n"
                                 u"\r\n"
                                 u"[Screen Saver.Vorla]\r\n"
                                 u"NumPts=5\r\n"
                                 u"Density=40\r\n"
                                 u"; keep me\r\n";
    for (Order order : {Order::Little, Order::Big}) {
        SCOPED_TRACE(Name(order));
        PlantFile(File(), Utf16File(order, before));
        EXPECT_EQ(GetPrivateProfileIntA(Section, "NumPts", -1, "control.ini"), 3u);
        EXPECT_EQ(Read("Other", "Name"), reinterpret_cast<const char*>(u8"Gr\u00fc\u00dfe \u2603 \U0001F600"));
        EXPECT_TRUE(WritePrivateProfileStringA(Section, "NumPts", "5", "control.ini"));
        EXPECT_TRUE(WritePrivateProfileStringA(Section, "Density", "40", "control.ini"));
        EXPECT_EQ(FileBytes(File()), Utf16File(order, after));
        EXPECT_EQ(GetPrivateProfileIntA(Section, "Density", -1, "control.ini"), 40u);
    }
}

// The setup dialog's OK on a UTF-16 file without the saver's section: the settings, written in one
// update, join it as UTF-16 after a blank line, in the file's line ending.
TEST_F(ProfileEncodingTest, AnUpdateAddsItsSectionInTheFilesEncoding) {
    const std::u16string before = u"[Other]\r\nk=\u00e9t\u00e9\r\n";
    const std::u16string after = u"[Other]\r\nk=\u00e9t\u00e9\r\n\r\n[Screen Saver.Vorla]\r\nNumPts=2\r\nType=4\r\n";
    for (Order order : {Order::Little, Order::Big}) {
        SCOPED_TRACE(Name(order));
        PlantFile(File(), Utf16File(order, before));
        ASSERT_TRUE(BeginProfileUpdate("control.ini"));
        EXPECT_TRUE(WritePrivateProfileStringA(Section, "NumPts", "2", "control.ini"));
        EXPECT_TRUE(WritePrivateProfileStringA(Section, "Type", "4", "control.ini"));
        EXPECT_TRUE(EndProfileUpdate("control.ini"));
        EXPECT_EQ(FileBytes(File()), Utf16File(order, after));
        EXPECT_EQ(GetPrivateProfileIntA(Section, "Type", -1, "control.ini"), 4u);
    }
}

// What no character stands for is kept byte for byte through an edit elsewhere: a lone surrogate, a
// NUL code unit, an odd last byte. Text written into UTF-16 that is not UTF-8 could not read back as
// written: it is refused and the file stays as it was (a written U+FFFD is a character like any).
TEST_F(ProfileEncodingTest, CodeUnitsThatAreNoCharacterSurviveAnEdit) {
    const std::u16string odd = u"[S]\nlone=" + std::u16string(1, char16_t{0xD800}) + u"x\n" + u"nul=a" +
                               std::u16string(1, char16_t{0}) + u"b\n" + u"k=1\n";
    const std::u16string edited = u"[S]\nlone=" + std::u16string(1, char16_t{0xD800}) + u"x\n" + u"nul=a" +
                                  std::u16string(1, char16_t{0}) + u"b\n" + u"k=2\n";
    for (Order order : {Order::Little, Order::Big}) {
        SCOPED_TRACE(Name(order));
        PlantFile(File(), Utf16File(order, odd) + "\x41");
        EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "2", "control.ini"));
        EXPECT_EQ(FileBytes(File()), Utf16File(order, edited) + "\x41");
        EXPECT_EQ(Read("S", "nul"), "a") << "a NUL ends what a line says, as in any file";

        PlantFile(File(), Utf16File(order, u"[S]\n"));
        // A stray byte, a cut sequence, an overlong form, two surrogate forms that would pair.
        for (const char* bad : {"\xFF!", "\xC3", "\xE2\x98", "\xC0\xAF", "\xED\xA0\xBD\xED\xB8\x80"}) {
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(WritePrivateProfileStringA("S", "bad", bad, "control.ini"));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
            EXPECT_FALSE(WritePrivateProfileStringA("S", bad, "1", "control.ini"));
            EXPECT_FALSE(WritePrivateProfileStringA(bad, "k", "1", "control.ini"));
        }
        ASSERT_TRUE(BeginProfileUpdate("control.ini"));
        EXPECT_FALSE(WritePrivateProfileStringA("S", "bad", "\xFF", "control.ini"));
        EXPECT_TRUE(WritePrivateProfileStringA("S", "good", "\xEF\xBF\xBD", "control.ini"));
        EXPECT_TRUE(EndProfileUpdate("control.ini"));
        EXPECT_EQ(FileBytes(File()), Utf16File(order, u"[S]\ngood=\uFFFD\n"));
    }
}

// A UTF-8 mark (Notepad's) is kept and the text stays UTF-8; a file without a mark is bytes, and a
// mark of one encoding is never followed by text of another.
TEST_F(ProfileEncodingTest, AUtf8MarkIsKeptAndUnmarkedFilesAreBytes) {
    struct Case {
        const char* name;
        std::string before, after;
    };
    const Case cases[] = {
        {"a UTF-8 mark", "\xEF\xBB\xBF[Other]\nk=\xC3\xA9\n", "\xEF\xBB\xBF[Other]\nk=\xC3\xA9\n\n[S]\nv=\xE2\x98\x83\n"},
        {"no mark", "[Other]\nk=\xE9\n", "[Other]\nk=\xE9\n\n[S]\nv=\xE2\x98\x83\n"},
        {"a UTF-16 mark alone", "\xFF\xFE", std::string("\xFF\xFE[\0S\0]\0\n\0v\0=\0\x03\x26\n\0", 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlantFile(File(), c.before);
        EXPECT_TRUE(WritePrivateProfileStringA("S", "v", "\xE2\x98\x83", "control.ini"));
        EXPECT_EQ(FileBytes(File()), c.after);
        EXPECT_EQ(Read("S", "v"), "\xE2\x98\x83");
    }
}
