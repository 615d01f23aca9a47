// The one tick source of GetTickCount: the real monotonic clock (or a source a host gives in its
// place), or a virtual clock, which the saver loop takes for a deterministic run (vorla-render, the
// page's deterministic mode) and tests set directly. ResetClock returns it to the real clock.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <chrono>
#include <utility>

namespace vorla::emu {
namespace {

struct ClockState {
    bool isVirtual = false;
    DWORD virtualTick = 0;
    std::function<DWORD()> realSource; // empty: the monotonic clock
};
ClockState Clock;

// The real count is the monotonic clock in milliseconds (on Linux: since the system started, as
// Win32's), not a count from the process's first reading: the saver seeds its random generator with
// the tick at its start, which must differ from one start to the next even when every start takes
// the same few milliseconds.
DWORD RealTick() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<DWORD>(static_cast<unsigned long long>(ms)); // wraps every 49.7 days, as Win32
}

} // namespace

DWORD GetTickCount() {
    if (Clock.isVirtual) return Clock.virtualTick;
    return Clock.realSource ? Clock.realSource() : RealTick();
}

void UseRealClock() {
    Clock.isVirtual = false;
}

void SetRealClockSource(std::function<DWORD()> source) {
    Clock.realSource = std::move(source);
}

void UseVirtualClock(DWORD start) {
    Clock.isVirtual = true;
    Clock.virtualTick = start;
}

// Setting or advancing the virtual count also switches the virtual clock on, so a test never reads
// the real clock by accident.
void SetVirtualTick(DWORD tick) {
    UseVirtualClock(tick);
}

void AdvanceVirtualTick(DWORD ms) {
    UseVirtualClock(Clock.virtualTick + ms);
}

bool IsVirtualClock() {
    return Clock.isVirtual;
}

void detail::ResetClock() {
    Clock = ClockState{};
}

} // namespace vorla::emu
