// The profile service on arbitrary file bytes, then a sequence of reads, writes and removals. After
// every accepted write the key reads back the text written, and every other key, section and comment
// reads as before; a refused write changes nothing at all.
#include "fresh_platform.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* File = "control.ini";
constexpr DWORD ListSize = 1 << 20;

std::string Path() {
    return FuzzSettingsDirectory() + "/" + File;
}

std::string FileBytes() {
    std::ifstream in(Path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> SplitList(const std::vector<char>& buffer, DWORD length) {
    std::vector<std::string> names;
    for (DWORD i = 0; i < length;) {
        std::string name(&buffer[i]);
        i += static_cast<DWORD>(name.size()) + 1;
        names.push_back(std::move(name));
    }
    return names;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* Missing = "\x01missing";

std::string Read(const std::string& section, const std::string& key) {
    static std::vector<char> out(ListSize);
    vorla::emu::GetPrivateProfileStringA(section.c_str(), key.c_str(), Missing, out.data(), ListSize, File);
    return out.data();
}

// What a caller can see of the file: each listed section's keys and their texts, and the comments.
struct View {
    std::map<std::string, std::map<std::string, std::string>> values; // lower-case section -> key -> text
    std::vector<std::string> comments;
};

// A file with a UTF-16 byte order mark as its lines of code units, each unit as two bytes, high byte
// first, with the mark and an odd last byte dropped: what the service keeps of such a file. A line
// ends at LF, CR, or CR LF, as in a file of bytes.
std::vector<std::string> Utf16Lines(const std::string& bytes) {
    const bool little = bytes[0] == '\xFF';
    std::vector<std::string> lines(1);
    bool afterCr = false;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const char high = little ? bytes[i + 1] : bytes[i], low = little ? bytes[i] : bytes[i + 1];
        const bool lf = high == 0 && low == '\n', cr = high == 0 && low == '\r';
        if (lf && afterCr) { // the second half of CR LF
            afterCr = false;
            continue;
        }
        afterCr = cr;
        if (lf || cr) {
            lines.emplace_back();
            continue;
        }
        lines.back() += high;
        lines.back() += low;
    }
    return lines;
}

// The comment lines of a UTF-16 file, trimmed of blank code units.
std::vector<std::string> Utf16Comments(const std::string& bytes) {
    std::vector<std::string> comments;
    const auto blank = [](const std::string& line, size_t i) {
        return line[i] == 0 && std::strchr(" \t\r\v\f", line[i + 1]) != nullptr && line[i + 1] != 0;
    };
    for (const std::string& line : Utf16Lines(bytes)) {
        size_t first = 0, end = line.size();
        while (first < end && blank(line, first)) first += 2;
        while (end > first && blank(line, end - 2)) end -= 2;
        if (first < end && line[first] == 0 && line[first + 1] == ';')
            comments.push_back(line.substr(first, end - first));
    }
    std::sort(comments.begin(), comments.end());
    return comments;
}

std::vector<std::string> Comments(const std::string& bytes) {
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0))
        return Utf16Comments(bytes);
    std::vector<std::string> comments;
    // A line ends at LF, CR, or CR LF; comments are compared trimmed, as the service reads lines.
    for (size_t start = 0; start <= bytes.size();) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t\v\f");
        if (first != std::string::npos && line[first] == ';')
            comments.push_back(line.substr(first, line.find_last_not_of(" \t\v\f") - first + 1));
        if (end == bytes.size()) break;
        start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    std::sort(comments.begin(), comments.end());
    return comments;
}

View Look() {
    static std::vector<char> list(ListSize);
    View view;
    DWORD n = vorla::emu::GetPrivateProfileStringA(nullptr, nullptr, "", list.data(), ListSize, File);
    for (const std::string& section : SplitList(list, n)) {
        if (view.values.count(Lower(section)) != 0) continue; // the first of a repeated section counts
        auto& keys = view.values[Lower(section)];
        static std::vector<char> keyList(ListSize);
        DWORD m = vorla::emu::GetPrivateProfileStringA(section.c_str(), nullptr, "", keyList.data(), ListSize,
                                                       File);
        // A name with a zero byte inside comes back from the list in pieces, which name nothing.
        for (const std::string& key : SplitList(keyList, m))
            if (keys.count(Lower(key)) == 0)
                if (std::string text = Read(section, key); text != Missing) keys[Lower(key)] = text;
    }
    view.comments = Comments(FileBytes());
    return view;
}

// The text a written value reads back as: trimmed of blanks, one pair of surrounding quotes removed.
std::string AsRead(std::string text) {
    const char* blanks = " \t\r\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

// A name as the service compares it: cut at a zero byte (it is a C text), blanks trimmed, any case.
std::string Canonical(const std::string& name) {
    const char* blanks = " \t\r\v\f";
    const std::string cut = name.substr(0, name.find('\0'));
    const size_t first = cut.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return Lower(cut.substr(first, cut.find_last_not_of(blanks) - first + 1));
}

// Names from a small set most of the time, so that operations meet the file's own sections and keys.
std::string Name(FuzzedDataProvider& data, const std::vector<std::string>& known) {
    if (!known.empty() && data.ConsumeBool())
        return known[data.ConsumeIntegralInRange<size_t>(0, known.size() - 1)];
    static const char* const NameChoices[] = {
        "Screen Saver.Vorla", "screen saver.vorla", "Nodes", "SAVED_0", "a", "A", " a ", "x y"};
    if (data.ConsumeBool())
        return NameChoices[data.ConsumeIntegralInRange<size_t>(0, std::size(NameChoices) - 1)];
    const std::string name = data.ConsumeRandomLengthString(40);
    return name.substr(0, name.find('\0'));
}

// The file before the operation that broke an invariant, shown with the file after it.
std::string FileBeforeOperation;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "profile invariant broken: %s: %s\n", what, detail.c_str());
    if (std::getenv("VORLA_FUZZ_VERBOSE") != nullptr) {
        const std::string after = FileBytes();
        std::fprintf(stderr, "--- file before (%zu bytes)\n", FileBeforeOperation.size());
        std::fwrite(FileBeforeOperation.data(), 1, FileBeforeOperation.size(), stderr);
        std::fprintf(stderr, "\n--- file after (%zu bytes)\n", after.size());
        std::fwrite(after.data(), 1, after.size(), stderr);
        std::fprintf(stderr, "\n---\n");
    }
    std::abort();
}

void ExpectSameExcept(const View& before, const View& after, const std::string& section,
                      const std::string* key, bool checkComments) {
    for (const auto& [s, keys] : before.values) {
        if (s == Canonical(section) && key == nullptr) continue; // the removed section
        const auto found = after.values.find(s);
        if (found == after.values.end()) Fail("section lost", s);
        for (const auto& [k, text] : keys) {
            if (s == Canonical(section) && key != nullptr && k == Canonical(*key)) continue;
            const auto kept = found->second.find(k);
            if (kept == found->second.end()) Fail("key lost", s + "/" + k);
            if (kept->second != text) Fail("text changed", s + "/" + k + ": " + text + " -> " + kept->second);
        }
    }
    if (checkComments && !std::includes(after.comments.begin(), after.comments.end(), before.comments.begin(),
                                        before.comments.end())) {
        std::vector<std::string> lost;
        std::set_difference(before.comments.begin(), before.comments.end(), after.comments.begin(),
                            after.comments.end(), std::back_inserter(lost));
        Fail("comment lost", section + (key ? "/" + *key : "") + ": " + (lost.empty() ? "" : lost[0]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FreshPlatform();
    FuzzedDataProvider data(bytes, size);
    {
        const std::string file = data.ConsumeRandomLengthString(4096);
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << file;
    }
    std::vector<std::string> known;
    {
        const View start = Look();
        for (const auto& [s, keys] : start.values) {
            known.push_back(s);
            for (const auto& [k, text] : keys) known.push_back(k);
        }
    }

    for (int op = 0; op < 16 && data.remaining_bytes() > 0; ++op) {
        const int kind = data.ConsumeIntegralInRange(0, 9);
        const std::string section = Name(data, known);
        const std::string key = Name(data, known);
        const View before = Look();
        const std::string bytesBefore = FileBytes();
        FileBeforeOperation = bytesBefore;
        BOOL ok;
        if (kind <= 5) { // write a text
            std::string text = data.ConsumeRandomLengthString(300);
            text = text.substr(0, text.find('\0'));
            ok = vorla::emu::WritePrivateProfileStringA(section.c_str(), key.c_str(), text.c_str(), File);
            if (ok) {
                const std::string got = Read(section, key);
                if (got != AsRead(text))
                    Fail("written text does not read back", key + ": " + text + " -> " + got);
                ExpectSameExcept(before, Look(), section, &key, true);
            }
        } else if (kind <= 8) { // remove a key
            ok = vorla::emu::WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, File);
            if (ok) ExpectSameExcept(before, Look(), section, &key, true);
        } else { // remove a section
            ok = vorla::emu::WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, File);
            if (ok) ExpectSameExcept(before, Look(), section, nullptr, false);
        }
        if (!ok && FileBytes() != bytesBefore) Fail("a refused write changed the file", section + "/" + key);
    }
    return 0;
}
