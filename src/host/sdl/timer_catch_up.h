// While nobody sees the saver, its timers need not wake the process a hundred times a second: the
// host wakes now and then and delivers the WM_TIMER messages that fell due since, each at the tick
// count it fell due at (on the virtual clock), so the animation and the image are where they would
// have been when the window is seen again. After a long gap (the process was stopped, or starved)
// nothing is replayed: a late timer fires once, as ever.
#pragma once

#include "platform/emu/win32_types.h"

namespace vorla::host {

// Gaps longer than this are not replayed.
constexpr DWORD MaxCatchUpMs = 1000;

// Delivers the timers due up to the current tick count as described; lastWake is the tick count of
// the previous delivery. Returns how many WM_TIMER messages were delivered. Leaves the clock as it
// found it (the real one, or the virtual one at the current tick).
int DeliverTimersCaughtUp(DWORD lastWake);

} // namespace vorla::host
