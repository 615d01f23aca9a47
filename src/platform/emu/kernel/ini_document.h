// An INI file held as its lines, byte for byte, so that an edit touches only the lines it must and
// the rest of the file is written back exactly as it was read. Used by the private profile functions.
#pragma once

#include "platform/emu/kernel/text_encoding.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::emu::detail {

struct IniLine {
    std::string text; // the line without its ending (and without the byte order mark on the first line)
    std::string eol;  // "\r\n", "\n", "\r", or "" for a last line without one
};

// Where the sections and keys are, built on the first lookup and dropped by every edit that adds or
// removes lines, so that a lookup costs the same in a file of 100,000 keys as in one of ten.
struct IniIndex;

struct IniDocument {
    // The file's encoding (its byte order mark), kept for writing it back; the lines are UTF-8 when
    // the file is UTF-16. A UTF-16 file's odd last byte stays at the end.
    TextEncoding encoding = TextEncoding::Bytes;
    std::string oddByte;
    std::vector<IniLine> lines;
    // The ending most lines have (a line feed when none has one); new lines get it.
    std::string newline = "\n";
    mutable std::shared_ptr<IniIndex> index;
};

// Any bytes parse; nothing is rejected. As the system's profile functions read a file, a line ends
// at a line feed, at a carriage return, or at the two together, whichever the file has, mixed or
// not. Serialising gives back the bytes that were parsed, in the same encoding, each line with its
// own ending, with the edits in between.
IniDocument ParseIni(std::string_view bytes);
std::string SerializeIni(const IniDocument& doc);

// The line endings of a file's bytes as ParseIni finds them, counted in the file's own encoding (a
// UTF-16 file's U+000A, not its bytes 0x0A).
size_t CountLineEndings(std::string_view fileBytes);

// Reading. Names compare without regard to ASCII case; the first matching section (and, inside it,
// the first matching key) is the one that counts. Values come trimmed and with one pair of
// surrounding double quotes removed.
bool FindValue(const IniDocument& doc, std::string_view section, std::string_view key, std::string* value);
// The key names of the first matching section, in file order (duplicates included).
std::vector<std::string_view> ListKeys(const IniDocument& doc, std::string_view section);
std::vector<std::string_view> ListSections(const IniDocument& doc);

// Editing. Each returns false when the document did not change.
bool SetValue(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value);
bool RemoveKey(IniDocument& doc, std::string_view section, std::string_view key);
bool RemoveSection(IniDocument& doc, std::string_view section);

// Whitespace around names and values, as the profile functions trim it.
std::string_view TrimIni(std::string_view text);

} // namespace vorla::emu::detail
