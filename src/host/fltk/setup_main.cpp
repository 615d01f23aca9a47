// vorla-setup: the setup dialog on its own, for trying the FLTK dialogs and for their integration
// tests (not installed; `vorla -c` runs the same code).
#include "host/fltk/fltk_dialogs.h"

int main() {
    return RunConfigureMode();
}
