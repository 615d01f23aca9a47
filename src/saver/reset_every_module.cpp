#include "saver/reset_every_module.h"

#include "palette/palette_animator.h"
#include "pattern/pattern_generator.h"
#include "platform/win32.h"
#include "settings/random.h"
#include "settings/saver_shell.h"
#include "settings/settings_store.h"

void ResetSaverModules() {
    ResetSettingsStore();
    ResetSaverShell();
    ResetPatternGenerator();
    ResetPaletteAnimatorModule();
    ResetRandom();
}

void ResetEveryModule() {
    // The dialogs hang on windows, the windows on the display, the display on the clock and memory.
    vorla::emu::ResetDialogModel();
    vorla::emu::ResetUser();
    vorla::emu::ResetGdi();
    vorla::emu::ResetKernel();
    ResetSaverModules();
}
