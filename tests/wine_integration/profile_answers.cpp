// The answers of the profile functions on one file, one per line: the same source built against
// Windows' functions (cross-compiled, run under Wine) and against our emulated ones, so that
// profile_wine_test.sh can compare the two line by line. It reads the settings section's keys, the
// list of sections and of keys, then replaces a key, adds one, adds a section and removes a key,
// reading everything again after each write.
#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/emu/kernel.h"
using namespace vorla::emu;
#endif

#include <cstdio>
#include <string>

namespace {

const char* const Section = "Screen Saver.Vorla";
const char* const Keys[] = {"NumPts", "Density", "Type", "Delay", "Extra", "Other"};

std::string Escaped(const char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void PrintAll(const char* file, const char* step) {
    for (const char* key : Keys) {
        char text[256] = {};
        const DWORD n = GetPrivateProfileStringA(Section, key, "-", text, sizeof text, file);
        std::printf("%s %s int=%u text=%s\n", step, key, GetPrivateProfileIntA(Section, key, 99, file),
                    Escaped(text, n).c_str());
    }
    char list[4096] = {};
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, file);
    std::printf("%s sections=%s\n", step, Escaped(list, n).c_str());
    n = GetPrivateProfileStringA(Section, nullptr, "", list, sizeof list, file);
    std::printf("%s keys=%s\n", step, Escaped(list, n).c_str());
}

void Write(const char* file, const char* step, const char* section, const char* key, const char* text) {
    const BOOL ok = WritePrivateProfileStringA(section, key, text, file);
    std::printf("%s write %s\n", step, ok ? "ok" : "failed");
    PrintAll(file, step);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: profile_answers FILE\n");
        return 2;
    }
    const char* file = argv[1];
    PrintAll(file, "read");
    Write(file, "replace", Section, "Density", "55");
    Write(file, "add", Section, "Delay", "7");
    Write(file, "section", "Other", "A", "1");
    Write(file, "remove", Section, "Type", nullptr);
    return 0;
}
