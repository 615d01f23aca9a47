// Settings given for one run (a host's command line) answer before the profile file is read.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cctype>
#include <map>
#include <string>

namespace vorla::emu {
namespace {

// A null name folds to the empty string. The cast to unsigned char matters because std::tolower is
// undefined for negative values, which a char above 0x7F can be.
std::string Folded(LPCSTR text) {
    std::string folded = text != nullptr ? text : "";
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

struct ProfileOverrideState {
    std::map<std::string, std::string> values; // "section\nkey", folded -> text
};
ProfileOverrideState ProfileOverrides;

// The line break keeps the two names apart: without it "ab" with "c" and "a" with "bc" would share
// one entry.
std::string OverrideKey(LPCSTR section, LPCSTR key) {
    return Folded(section) + '\n' + Folded(key);
}

} // namespace

void SetProfileOverride(LPCSTR section, LPCSTR key, LPCSTR text) {
    if (section == nullptr || key == nullptr) return;
    // Null text drops the entry, so reads fall back to the file, whereas an empty text is stored
    // and answers as an empty value.
    if (text == nullptr)
        ProfileOverrides.values.erase(OverrideKey(section, key));
    else
        ProfileOverrides.values[OverrideKey(section, key)] = text;
}

void ClearProfileOverrides() {
    ProfileOverrides.values.clear();
}

namespace detail {

bool FindProfileOverride(LPCSTR section, LPCSTR key, std::string* text) {
    // With no overrides set, reads skip building the folded key.
    if (ProfileOverrides.values.empty()) return false;
    auto found = ProfileOverrides.values.find(OverrideKey(section, key));
    if (found == ProfileOverrides.values.end()) return false;
    *text = found->second;
    return true;
}

void ResetProfileOverrides() {
    ClearProfileOverrides();
}

} // namespace detail
} // namespace vorla::emu
