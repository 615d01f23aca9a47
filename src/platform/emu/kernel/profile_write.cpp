// WritePrivateProfileStringA: edit the lines that must change, keep every other byte, and replace
// the file atomically.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/ini_document.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cstring>

namespace vorla::emu {
namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Names and texts that would read back as other lines (a line break, a key with '=' or that looks
// like a section or a comment, a section name with ']') are refused rather than written.
bool Writable(std::string_view section, LPCSTR key, LPCSTR text) {
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
    if (key != nullptr) {
        const std::string_view k = detail::TrimIni(key);
        if (k.empty() || HasLineBreak(k) || k.find('=') != std::string_view::npos || k.front() == '[' ||
            k.front() == ';')
            return false;
    }
    return text == nullptr || !HasLineBreak(text);
}

} // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR fileName) {
    if (section == nullptr) return FALSE; // Win32 only flushes its cache then, and answers FALSE
    try {
        const std::string_view name = detail::TrimIni(section);
        if (!Writable(name, key, text)) return FALSE;
        const std::string path = ResolveProfilePath(fileName);
        std::string bytes;
        // A file that exists but cannot be read must not be replaced by what little we know of it.
        if (detail::ReadWholeFile(path, &bytes) == detail::ReadResult::Failed) return FALSE;
        detail::IniDocument doc = detail::ParseIni(bytes);
        bool changed;
        if (key == nullptr)
            changed = detail::RemoveSection(doc, name);
        else if (text == nullptr)
            changed = detail::RemoveKey(doc, name, detail::TrimIni(key));
        else
            changed = detail::SetValue(doc, name, detail::TrimIni(key), text);
        if (!changed) return TRUE;
        if (detail::IsBareFileName(fileName) && !detail::MakeDirectories(SettingsDirectory())) return FALSE;
        return detail::ReplaceFileAtomically(path, detail::SerializeIni(doc)) ? TRUE : FALSE;
    } catch (...) {
        return FALSE; // out of memory: the file stays as it was
    }
}

} // namespace vorla::emu
