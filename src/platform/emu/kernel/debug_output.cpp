// OutputDebugStringA: there is no debugger to listen, so the text is kept for tests to read and
// printed to stderr when VORLA_DEBUG is set.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorla::emu {
namespace {

struct DebugOutputState {
    std::string captured;
};
DebugOutputState Debug;

// A saver that runs for days must not grow without bound: past this size the older half is dropped.
constexpr size_t MaxCapturedBytes = size_t{1} << 20;

} // namespace

void OutputDebugStringA(LPCSTR text) {
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    try {
        if (Debug.captured.size() + length > MaxCapturedBytes)
            Debug.captured.erase(0, Debug.captured.size() / 2);
        if (Debug.captured.size() + length > MaxCapturedBytes) Debug.captured.clear();
        Debug.captured.append(text, length);
    } catch (...) {
        // Out of memory: the text is lost, as it is when no debugger listens.
    }
    if (std::getenv("VORLA_DEBUG") != nullptr) {
        std::fwrite(text, 1, length, stderr);
        std::fflush(stderr);
    }
}

std::string_view DebugOutput() {
    return Debug.captured;
}

void ClearDebugOutput() {
    Debug.captured.clear();
}

void detail::ResetDebugOutput() {
    Debug.captured.clear();
    Debug.captured.shrink_to_fit();
}

} // namespace vorla::emu
