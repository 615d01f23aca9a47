// The saver shell's state, kept apart from the window procedure so that the pattern generator,
// which the procedure drives, can use it without depending on the procedure.
#include "settings/saver_shell.h"

SaverShellState SaverShell;

void ResetSaverShell() {
    SaverShell = SaverShellState{};
}
