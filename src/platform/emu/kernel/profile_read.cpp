// GetPrivateProfileStringA and GetPrivateProfileIntA over the parsed copy of an INI file.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/ini_document.h"
#include "platform/emu/kernel/kernel_internal.h"
#include "platform/emu/kernel/profile_cache.h"

#include <cstdint>
#include <cstring>

namespace vorla::emu {
namespace {

// A file that is missing or cannot be read (too large, not a regular file) reads like an empty file.
const detail::IniDocument& LoadProfile(LPCSTR fileName) {
    static const detail::IniDocument Empty;
    const detail::IniDocument* doc = detail::CachedProfile(ResolveProfilePath(fileName));
    return doc != nullptr ? *doc : Empty;
}

// Win32 truncation: at most size - 1 characters and a zero; the count copied is the result.
DWORD CopyText(std::string_view text, LPSTR out, DWORD size) {
    const size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<DWORD>(count);
}

// A list of names, each ended by a zero, the whole ended by a second zero. A list that does not fit
// is cut and still ends with two zeros; the result is then size - 2, as Win32 reports it.
DWORD CopyList(const std::vector<std::string_view>& names, LPSTR out, DWORD size) {
    std::string list;
    for (std::string_view name : names) {
        list += name;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        if (list.empty() && size > 1) out[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, list.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

bool LookupValue(LPCSTR section, LPCSTR key, LPCSTR fileName, std::string* value) {
    if (detail::FindProfileOverride(section, key, value)) return true;
    const detail::IniDocument& doc = LoadProfile(fileName);
    return detail::FindValue(doc, detail::TrimIni(section), detail::TrimIni(key), value);
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size,
                               LPCSTR fileName) {
    if (out == nullptr || size == 0) return 0;
    try {
        if (section == nullptr) return CopyList(detail::ListSections(LoadProfile(fileName)), out, size);
        if (key == nullptr) {
            const detail::IniDocument& doc = LoadProfile(fileName);
            return CopyList(detail::ListKeys(doc, detail::TrimIni(section)), out, size);
        }
        std::string value;
        if (LookupValue(section, key, fileName, &value)) return CopyText(value, out, size);
        // The default loses its trailing blanks, as in Win32.
        std::string_view fallback = defaultText != nullptr ? defaultText : "";
        while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
            fallback.remove_suffix(1);
        return CopyText(fallback, out, size);
    } catch (...) {
        out[0] = '\0'; // out of memory: nothing read
        return 0;
    }
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    const UINT fallback = static_cast<UINT>(defaultValue);
    if (section == nullptr || key == nullptr) return fallback;
    std::string value;
    try {
        if (!LookupValue(section, key, fileName, &value)) return fallback;
    } catch (...) {
        return fallback;
    }
    if (value.empty()) return fallback;
    // The text as GetPrivateProfileStringA returns it (trimmed, quotes removed) reads as an integer:
    // skip leading spaces and tabs, take one optional '+' or '-', then accumulate the leading decimal
    // digits modulo 2^32 (value = value * 10 + digit, wrapping in uint32_t), stopping at the first
    // character that is not a digit; negate modulo 2^32 after a '-'. No digits at all reads as 0.
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    uint32_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number * 10u + static_cast<uint32_t>(value[i] - '0');
    return negative ? 0u - number : number;
}

} // namespace vorla::emu
