// LoadStringA over the program's string table (generated from vorla.rc).
#include "platform/emu/kernel.h"
#include "resources/resources.h"

#include <cstring>

namespace vorla::emu {

// Copies at most size - 1 characters and a terminating zero; returns the number copied, 0 when the
// table has no such string. There is one module, so the instance is not looked at.
int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    const char* text = vorla::resources::FindString(id);
    if (text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t length = std::strlen(text);
    const size_t count = length < room ? length : room;
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

} // namespace vorla::emu
