/*
 * Replays missed timers by moving the virtual clock from one due tick to the next, then puts the
 * clock back.
 */
#include "host/sdl/timer_catch_up.h"

#include "platform/emu/kernel.h"
#include "platform/emu/user.h"

#include <cstdint>

namespace vorla::host {

int DeliverTimersCaughtUp(DWORD lastWake) {
    const DWORD now = emu::GetTickCount();
    if (now - lastWake > MaxCatchUpMs) return emu::DeliverDueTimers();
    const bool wasVirtual = emu::IsVirtualClock();
    int delivered = 0;
    DWORD due = 0;
    // The signed difference survives the tick count's wrap: due 0xFFFFFFF0 against now 0x10 gives
    // -32, still past.
    while (emu::NextTimerDue(&due) && static_cast<int32_t>(due - now) < 0) {
        emu::SetVirtualTick(due);
        const int fired = emu::DeliverDueTimers();
        // With nothing fired the same due tick could come back forever.
        if (fired == 0) break;
        delivered += fired;
    }
    if (wasVirtual)
        emu::SetVirtualTick(now);
    else
        emu::UseRealClock();
    return delivered + emu::DeliverDueTimers(); // those due at this very tick
}

} // namespace vorla::host
