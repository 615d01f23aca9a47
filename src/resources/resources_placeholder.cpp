// Temporary: empty resources until the table generator from vorla.rc is in place.
#include "resources/resources.h"
#include <cstring>
#include <cstdint>

namespace vorla::res {
namespace {
const StringResource kStrings[] = {{1, "Kel Vorla"}, {1000, "PWProtected"}, {1001, "control.ini"}, {1007, "Screen Saver.Vorla"}};
}
std::span<const StringResource> StringTable() { return kStrings; }
std::span<const DialogTemplate> Dialogs() { return {}; }
const char* FindString(unsigned id) {
    for (const auto& s : kStrings)
        if (s.id == id) return s.text;
    return nullptr;
}
const DialogTemplate* FindDialog(const char*) { return nullptr; }
} // namespace vorla::res
