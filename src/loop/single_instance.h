// One of a kind per desktop session: a lock file in the session's runtime directory that the
// process holds as long as it lives (the system drops it when the process ends, however it ends).
#pragma once

#include <string>

namespace vorla::host {

// Takes the lock named name for the rest of the process's life ($XDG_RUNTIME_DIR/vorla-<name>.lock,
// else in /tmp with the user id in the name). False when another process holds it: *holder is then
// its process id as it wrote it (empty when unknown), or why the lock could not be taken at all.
bool HoldSessionLock(const std::string& name, std::string* holder);

} // namespace vorla::host
