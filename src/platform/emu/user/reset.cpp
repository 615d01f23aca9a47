// Back to the process-start state, area by area.
#include "platform/emu/user.h"
#include "platform/emu/user/user_internal.h"

namespace vorla::emu {

void ResetUser() {
    detail::ResetTimers();
    detail::ResetPostedMessages();
    detail::ResetCursor();
    detail::ResetScreenSaverLibrary();
    detail::ResetWindows();
}

} // namespace vorla::emu
