// Line endings as the system's profile functions read them: a line ends at a line feed, a carriage
// return or the two together, whichever a file has, mixed or not, in bytes and in UTF-16 alike; an
// edit keeps every line's own ending and gives a new line the ending most of the file has. Lines
// are counted in the file's own encoding, so a UTF-16 character whose code unit holds two 0x0A
// bytes is no line ending.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/ini_document.h"
#include "platform/emu/kernel/scratch_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace vorla::emu;
using vorla::testing::FileBytes;
using vorla::testing::PlantFile;

namespace {

constexpr const char* Section = "Screen Saver.Vorla";

enum class Encoding { Bytes, Utf16Little, Utf16Big };

// The file's bytes for an ASCII text (and U+0A0A, written as "\x01", and U+300A, as "\x02"): as it
// is, or UTF-16 with its mark.
std::string InEncoding(Encoding encoding, const std::string& text) {
    if (encoding == Encoding::Bytes) return text;
    const bool little = encoding == Encoding::Utf16Little;
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    bytes.reserve(2 + 2 * text.size());
    for (char c : text) {
        const char unit = c == '\x01' || c == '\x02' ? '\x0A' : c; // U+0A0A, U+300A: a byte 0x0A
        const char high = c == '\x01' ? '\x0A' : c == '\x02' ? '\x30' : '\0';
        bytes += little ? unit : high;
        bytes += little ? high : unit;
    }
    return bytes;
}

const char* NameOf(Encoding encoding) {
    return encoding == Encoding::Bytes         ? "bytes"
           : encoding == Encoding::Utf16Little ? "UTF-16 LE"
                                               : "UTF-16 BE";
}

unsigned ReadInt(const char* key) {
    return GetPrivateProfileIntA(Section, key, 99, "control.ini");
}

} // namespace

class ProfileLineEndingsTest : public vorla::testing::ProfileFixture {};

// Each file reads NumPts 3, Density 41, Type 2; replacing Density and adding Delay keeps every
// other byte and ending, and the new line takes the file's most common ending.
TEST_F(ProfileLineEndingsTest, EveryEndingReadsAndIsKept) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"LF", "[Screen Saver.Vorla]\nNumPts=3\nDensity=41\nType=2\n",
         "[Screen Saver.Vorla]\nNumPts=3\nDensity=55\nType=2\nDelay=7\n"},
        {"CRLF", "[Screen Saver.Vorla]\r\nNumPts=3\r\nDensity=41\r\nType=2\r\n",
         "[Screen Saver.Vorla]\r\nNumPts=3\r\nDensity=55\r\nType=2\r\nDelay=7\r\n"},
        {"CR only", "[Screen Saver.Vorla]\rNumPts=3\rDensity=41\rType=2\r",
         "[Screen Saver.Vorla]\rNumPts=3\rDensity=55\rType=2\rDelay=7\r"},
        {"CR only, no last ending", "[Screen Saver.Vorla]\rNumPts=3\rDensity=41\rType=2",
         "[Screen Saver.Vorla]\rNumPts=3\rDensity=55\rType=2\rDelay=7\r"},
        {"a CR after the header, LF elsewhere", "[Screen Saver.Vorla]\rNumPts=3\nDensity=41\nType=2\n",
         "[Screen Saver.Vorla]\rNumPts=3\nDensity=55\nType=2\nDelay=7\n"},
        {"mixed, CR most", "; mine\r\n[Screen Saver.Vorla]\rNumPts=3\rDensity=41\nType=2\r; end\r",
         "; mine\r\n[Screen Saver.Vorla]\rNumPts=3\rDensity=55\nType=2\rDelay=7\r; end\r"},
        {"CR CR LF and LF CR", "[Screen Saver.Vorla]\r\r\nNumPts=3\n\rDensity=41\r\r\nType=2\r\n",
         "[Screen Saver.Vorla]\r\r\nNumPts=3\n\rDensity=55\r\r\nType=2\r\nDelay=7\r\n"},
    };
    for (Encoding encoding : {Encoding::Bytes, Encoding::Utf16Little, Encoding::Utf16Big}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + NameOf(encoding));
            ResetKernel();
            SetSettingsDirectory(dir.path());
            PlantFile(File(), InEncoding(encoding, c.before));
            EXPECT_EQ(ReadInt("NumPts"), 3u);
            EXPECT_EQ(ReadInt("Density"), 41u);
            EXPECT_EQ(ReadInt("Type"), 2u);
            char keys[64] = {};
            const DWORD n = GetPrivateProfileStringA(Section, nullptr, "", keys, sizeof keys, "control.ini");
            EXPECT_EQ(std::string(keys, n), std::string("NumPts\0Density\0Type\0", 20));
            ASSERT_TRUE(WritePrivateProfileStringA(Section, "Density", "55", "control.ini"));
            ASSERT_TRUE(WritePrivateProfileStringA(Section, "Delay", "7", "control.ini"));
            EXPECT_EQ(FileBytes(File()), InEncoding(encoding, c.after));
            EXPECT_EQ(ReadInt("Density"), 55u);
            EXPECT_EQ(ReadInt("Delay"), 7u);
        }
    }
}

// A value that a carriage return cuts ends there; what follows it is a line of its own.
TEST_F(ProfileLineEndingsTest, ACarriageReturnEndsTheLineItIsIn) {
    PlantFile(File(), "[Screen Saver.Vorla]\nNumPts=\r3\nDensity=4\r1\n");
    char text[16] = {};
    EXPECT_EQ(GetPrivateProfileStringA(Section, "NumPts", "-", text, sizeof text, "control.ini"), 0u);
    EXPECT_EQ(ReadInt("Density"), 4u);
    ASSERT_TRUE(WritePrivateProfileStringA(Section, "NumPts", "3", "control.ini"));
    EXPECT_EQ(FileBytes(File()), "[Screen Saver.Vorla]\nNumPts=3\r3\nDensity=4\r1\n");
}

// 600,000 U+0A0A (or 1.1 million U+300A) in a comment of a five-line UTF-16 file are more than a
// million bytes 0x0A but no line ending: the file reads and an edit is written. The bound on lines
// holds in UTF-16 and for carriage returns as it does for line feeds.
TEST_F(ProfileLineEndingsTest, LinesAreCountedInTheFilesOwnEncoding) {
    for (const std::string& comment : {std::string(600000, '\x01'), std::string(1100000, '\x02')})
        for (Encoding encoding : {Encoding::Utf16Little, Encoding::Utf16Big}) {
            SCOPED_TRACE(std::string(NameOf(encoding)) + (comment[0] == '\x01' ? ", U+0A0A" : ", U+300A"));
            const std::string text =
                "[Screen Saver.Vorla]\r\nNumPts=3\r\n;" + comment + "\r\nDensity=41\r\nType=2\r\n";
            PlantFile(File(), InEncoding(encoding, text));
            EXPECT_EQ(ReadInt("NumPts"), 3u);
            EXPECT_EQ(ReadInt("Type"), 2u);
            EXPECT_EQ(ProfileFileError("control.ini"), "");
            ASSERT_TRUE(WritePrivateProfileStringA(Section, "Density", "55", "control.ini"))
                << GetLastError();
            EXPECT_EQ(FileBytes(File()), InEncoding(encoding, "[Screen Saver.Vorla]\r\nNumPts=3\r\n;" +
                                                                  comment + "\r\nDensity=55\r\nType=2\r\n"));
        }
    const std::string tooMany(static_cast<size_t>(MaxProfileFileLines), '\n');
    const std::string tooManyCr(static_cast<size_t>(MaxProfileFileLines), '\r');
    const std::string head = "[Screen Saver.Vorla]\nNumPts=3\n";
    for (const std::string& file : {InEncoding(Encoding::Utf16Little, head + tooMany), head + tooManyCr}) {
        PlantFile(File(), file);
        EXPECT_EQ(ReadInt("NumPts"), 99u);
        EXPECT_FALSE(WritePrivateProfileStringA(Section, "NumPts", "4", "control.ini"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        EXPECT_NE(ProfileFileError("control.ini").find("lines"), std::string::npos);
    }
}

// Whatever mix of endings, blanks and brackets a file holds, in bytes or UTF-16, parsing and
// writing it back gives every byte back, and the lines counted are the endings parsed.
TEST_F(ProfileLineEndingsTest, AnyMixOfEndingsIsWrittenBackByteForByte) {
    const char alphabet[] = {'\r', '\n', '\r', '\n', 'k', '=', '[', ']', ';', ' ', '\x01'};
    std::mt19937 random(20270104);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        const Encoding encoding = static_cast<Encoding>(round % 3);
        const std::string bytes = InEncoding(encoding, text);
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const vorla::emu::detail::IniDocument doc = vorla::emu::detail::ParseIni(bytes);
        EXPECT_EQ(vorla::emu::detail::SerializeIni(doc), bytes);
        size_t endings = 0;
        for (const auto& line : doc.lines) {
            endings += !line.eol.empty();
            EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos);
        }
        EXPECT_EQ(vorla::emu::detail::CountLineEndings(bytes), endings);
    }
}
