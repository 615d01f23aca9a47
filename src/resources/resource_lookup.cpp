// Look-ups in the generated resource tables, as LoadString and DialogBoxParam find their resources.
#include "resources/resources.h"

#include <cctype>
#include <cstdint>

namespace vorla::resources {

// Scans linearly, so the first entry wins if an id occurs twice.
const char* FindString(unsigned id) {
    for (const StringResource& s : StringTable())
        if (s.id == id) return s.text;
    return nullptr;
}

namespace {
// The loop stops where the shorter name ends, and the final comparison holds only if both ended
// there: "WWW" does not match "WWWLINKS".
bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}
} // namespace

const DialogTemplate* FindDialog(const char* nameOrId) {
    if (nameOrId == nullptr) return nullptr;
    uintptr_t value = reinterpret_cast<uintptr_t>(nameOrId);
    // A value below 65536, such as 2003, is a number in pointer form and must not be dereferenced
    // as a name.
    bool isNumber = (value >> 16) == 0; // MAKEINTRESOURCE
    for (const DialogTemplate& d : Dialogs()) {
        if (isNumber ? (d.name == nullptr && d.id == static_cast<int>(value))
                     : (d.name != nullptr && SameNameIgnoringCase(d.name, nameOrId)))
            return &d;
    }
    return nullptr;
}

} // namespace vorla::resources
