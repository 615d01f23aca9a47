/*
 * Tests the emulated kernel's tick count, memory blocks, string resources and debug output. These
 * services keep state for the whole process, such as the chosen clock, the count of live blocks
 * and the captured text, so the fixture resets the kernel around each test. Within a test the
 * calls build on each other: a clock or a fault is set first, then its effect is read through the
 * Win32 functions.
 */
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorla::emu;

// Resetting on both sides keeps a clock, fault or captured text from leaking in from an earlier
// test or out to a later one.
class KernelTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetKernel(); }
    void TearDown() override { ResetKernel(); }
};

TEST_F(KernelTest, VirtualClockReadsWhatWasSetAndWraps) {
    UseVirtualClock(0xFFFFFFF0u);
    EXPECT_TRUE(IsVirtualClock());
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u); // reads do not advance it
    // 0xFFFFFFF0 + 0x20 is 0x100000010, and the 32-bit tick keeps the low part, 0x10.
    AdvanceVirtualTick(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    SetVirtualTick(1234);
    EXPECT_EQ(GetTickCount(), 1234u);
    ResetKernel();
    EXPECT_FALSE(IsVirtualClock());
}

TEST_F(KernelTest, RealClockNeverRunsBackwards) {
    DWORD previous = GetTickCount();
    for (int i = 0; i < 1000; ++i) {
        const DWORD now = GetTickCount();
        // Equal readings are fine, since many reads fall within the same millisecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST_F(KernelTest, TheRealClockReadsItsSourceUntilTheReset) {
    DWORD scripted = 0xFFFFFFFEu;
    SetRealClockSource([&scripted] { return scripted; });
    UseRealClock();
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
    // 0xFFFFFFFE + 5 is 0x100000003, which leaves 3. The source captured the variable by
    // reference, so the next read sees it.
    scripted += 5; // wraps
    EXPECT_EQ(GetTickCount(), 3u);
    SetVirtualTick(77); // a delivery's tick, read meanwhile
    EXPECT_EQ(GetTickCount(), 77u);
    // Going back to the real clock finds the scripted source still in place; only the reset
    // removes it.
    UseRealClock();
    EXPECT_EQ(GetTickCount(), 3u);
    ResetKernel();
    // A value far from 0 tells the two clocks apart: the 3 left in the variable could also be a
    // genuine early reading of the monotonic clock.
    scripted = 0xFFFFFFFEu;
    EXPECT_NE(GetTickCount(), 0xFFFFFFFEu); // the monotonic clock again, counting from near 0
}

TEST_F(KernelTest, BlocksAreZeroFilledAndCounted) {
    const long before = LiveAllocations();
    // Neither this flag nor GMEM_MOVEABLE asks for zeroed memory, yet both blocks must come back
    // filled with zeros.
    auto* local = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, 4096));
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(global, nullptr);
    auto* locked = static_cast<unsigned char*>(GlobalLock(global));
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(GlobalLock(global), locked); // blocks stay in place
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(local[i], 0) << i;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(locked[i], 0) << i;
    // A block of size 0 is still a real block: it has a handle, counts as live and has to be
    // freed.
    HLOCAL empty = LocalAlloc(LPTR, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(LiveAllocations(), before + 3);
    GlobalUnlock(global);
    EXPECT_EQ(GlobalFree(global), nullptr);
    EXPECT_EQ(LocalFree(local), nullptr);
    EXPECT_EQ(LocalFree(empty), nullptr);
    // Freeing null succeeds and must leave the count alone, which the next check confirms.
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_EQ(LiveAllocations(), before);
}

// The count starts at 1, 0 means no failure, and only that one allocation fails; the ones after it
// succeed again.
TEST_F(KernelTest, FailAllocationAfterFailsExactlyTheNthAllocation) {
    struct Case {
        unsigned n;
        bool succeeds[4];
    };
    const Case cases[] = {
        {0, {true, true, true, true}},
        {1, {false, true, true, true}},
        {3, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        FailAllocationAfter(c.n);
        const long before = LiveAllocations();
        void* blocks[4];
        for (int i = 0; i < 4; ++i) {
            // Alternating the functions shows that they share one count: with n = 3 the failure
            // hits the second LocalAlloc, which is the third allocation overall.
            blocks[i] = (i % 2 == 0) ? LocalAlloc(LPTR, 16) : GlobalAlloc(GHND, 16);
            EXPECT_EQ(blocks[i] != nullptr, c.succeeds[i]) << "n " << c.n << " allocation " << i + 1;
        }
        for (int i = 0; i < 4; ++i) (i % 2 == 0) ? LocalFree(blocks[i]) : GlobalFree(blocks[i]);
        EXPECT_EQ(LiveAllocations(), before);
    }
}

TEST_F(KernelTest, AbsurdAllocationFailsInsteadOfAborting) {
    // Adding even one byte to the largest SIZE_T wraps round to a tiny size. The half-range size
    // below does not wrap that way and is simply too large to satisfy.
    EXPECT_EQ(LocalAlloc(LPTR, ~SIZE_T{0}), nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, ~SIZE_T{0} / 2), nullptr);
}

TEST_F(KernelTest, LoadStringTruncatesAsWin32Does) {
    struct Case {
        UINT id;
        int size;
        int result;
        const char* text;
    };
    // The size includes the terminator and the result does not. The 11 characters of control.ini
    // fit in 12 bytes, 11 bytes leave room for 10, and 1 byte holds only the terminator. An
    // unknown id gives 0 and an empty string.
    const Case cases[] = {
        {1001, 13, 11, "control.ini"},
        {1001, 12, 11, "control.ini"},
        {1001, 11, 10, "control.in"},
        {1001, 1, 0, ""},
        {1007, 40, 18, "Screen Saver.Vorla"},
        {1000, 22, 11, "PWProtected"},
        {54321, 40, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The filler makes a write past the given size visible. The sizes stay at 40 or below, so
        // buffer[c.size] is inside the array.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(LoadStringA(nullptr, c.id, buffer, c.size), c.result) << c.id << " " << c.size;
        EXPECT_STREQ(buffer, c.text) << c.id << " " << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer: " << c.id << " " << c.size;
    }
    // With size 0 there is no room even for a terminator, so the character must stay as it is.
    char untouched = '#';
    EXPECT_EQ(LoadStringA(nullptr, 1001, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
}

TEST_F(KernelTest, DebugOutputIsCapturedUntilCleared) {
    OutputDebugStringA("Could not allocate buffers");
    // Null adds nothing, and the pieces around it are joined without a separator.
    OutputDebugStringA(nullptr);
    OutputDebugStringA("\n");
    EXPECT_EQ(DebugOutput(), "Could not allocate buffers\n");
    ClearDebugOutput();
    EXPECT_EQ(DebugOutput(), "");
    OutputDebugStringA("x");
    ResetKernel();
    EXPECT_EQ(DebugOutput(), "");
}

TEST_F(KernelTest, DebugOutputReachesStderrOnlyWhenAsked) {
    vorla::testing::EnvGuard debug("VORLA_DEBUG");
    const struct {
        const char* value;
        const char* printed;
    } cases[] = {{nullptr, ""}, {"1", "Could not allocate buffers"}};
    // No reset runs between the cases, so the variable must be consulted again after it changes,
    // not once per process.
    for (const auto& c : cases) {
        debug.Set(c.value);
        ::testing::internal::CaptureStderr();
        OutputDebugStringA("Could not allocate buffers");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
    }
}
