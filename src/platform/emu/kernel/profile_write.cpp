// WritePrivateProfileStringA: edit the lines that must change, keep every other byte, and replace
// the file atomically, under the file's lock; inside an update (BeginProfileUpdate) only the update's
// copy changes, and EndProfileUpdate writes it.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/ini_document.h"
#include "platform/emu/kernel/kernel_internal.h"
#include "platform/emu/kernel/profile_cache.h"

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

// What is written must read back as it was in the file's encoding (a UTF-16 file takes UTF-8 only).
bool Encodable(const detail::IniDocument& doc, std::string_view section, LPCSTR key, LPCSTR text) {
    return detail::Encodable(doc.encoding, section) && (key == nullptr || detail::Encodable(doc.encoding, key)) &&
           (text == nullptr || detail::Encodable(doc.encoding, text));
}

bool Edit(detail::IniDocument& doc, std::string_view section, LPCSTR key, LPCSTR text) {
    if (key == nullptr) return detail::RemoveSection(doc, section);
    if (text == nullptr) return detail::RemoveKey(doc, section, detail::TrimIni(key));
    return detail::SetValue(doc, section, detail::TrimIni(key), text);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR fileName) {
    if (section == nullptr) return FALSE; // Win32 only flushes its cache then, and answers FALSE
    try {
        const std::string_view name = detail::TrimIni(section);
        if (!Writable(name, key, text)) return Fail(ERROR_INVALID_PARAMETER);
        const std::string path = ResolveProfilePath(fileName);
        if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);

        if (detail::ProfileLoad* update = detail::UpdateOf(path)) {
            // A file that exists but cannot be read must not be replaced by what little we know of it.
            if (update->result == detail::ReadResult::Failed) return Fail(update->error);
            if (!Encodable(update->doc, name, key, text)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
            if (Edit(update->doc, name, key, text)) detail::MarkUpdateChanged();
            return TRUE;
        }

        // Read afresh under the lock, so that no other writer's change made meanwhile is lost.
        detail::ProfileLock lock(path);
        detail::ForgetProfile(path);
        detail::ProfileLoad load = detail::LoadProfileFile(path);
        if (load.result == detail::ReadResult::Failed) return Fail(load.error);
        if (!Encodable(load.doc, name, key, text)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        if (!Edit(load.doc, name, key, text)) return TRUE;
        DWORD error = ERROR_SUCCESS;
        if (!detail::StoreProfile(path, detail::IsBareFileName(fileName), load.doc, &error))
            return Fail(error);
        return TRUE;
    } catch (...) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY); // the file stays as it was
    }
}

} // namespace vorla::emu
