// The saver's own modules back to their process-start state: what a host resets after the saver
// window's teardown to start the saver again on the same platform state (clock, display, settings
// for this run).
#pragma once

#include "palette/palette_animator.h"
#include "pattern/pattern_generator.h"
#include "saver/random.h"
#include "saver/saver_shell.h"
#include "saver/settings_store.h"

inline void ResetSaverModules() {
    ResetSettingsStore();
    ResetSaverShell();
    ResetPatternGenerator();
    ResetPaletteAnimatorModule();
    ResetRandom();
}
