// Local and global memory blocks. A block never moves, so its handle is its address and GlobalLock
// returns the handle itself. Every block is zero-filled whatever the flags ask.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cstdlib>

namespace vorla::emu {
namespace {

struct MemoryState {
    long live = 0;
    unsigned failCountdown = 0; // 0: off; otherwise the allocation that will fail, counted from 1
};
MemoryState Memory;

// Requests beyond this fail as on a 32-bit system, before the allocator (or a sanitizer) sees them.
// (Where SIZE_T itself has 32 bits, as in WebAssembly, no request is beyond it.)
constexpr unsigned long long MaxBlockBytes = 1ull << 32;

void* Allocate(SIZE_T bytes) {
    if (Memory.failCountdown != 0 && --Memory.failCountdown == 0) return nullptr;
    if (static_cast<unsigned long long>(bytes) > MaxBlockBytes) return nullptr;
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1); // a zero-byte block is still a block
    if (block != nullptr) ++Memory.live;
    return block;
}

void Release(void* block) {
    if (block == nullptr) return;
    std::free(block);
    --Memory.live;
}

} // namespace

HLOCAL LocalAlloc(UINT, SIZE_T bytes) {
    return Allocate(bytes);
}

HLOCAL LocalFree(HLOCAL block) {
    Release(block);
    return nullptr;
}

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    return Allocate(bytes);
}

LPVOID GlobalLock(HGLOBAL block) {
    return block;
}

// The lock count of a fixed block is always 0: "no longer locked".
BOOL GlobalUnlock(HGLOBAL) {
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    Release(block);
    return nullptr;
}

void FailAllocationAfter(unsigned n) {
    Memory.failCountdown = n;
}

long LiveAllocations() {
    return Memory.live;
}

void detail::ResetMemory() {
    Memory.failCountdown = 0;
} // live blocks stay counted: they still exist

} // namespace vorla::emu
