/*
 * Writes prefixed lines to stderr while VORLA_DEBUG is set; its value does not matter.
 */
#include "loop/debug_log.h"

#include <cstdio>
#include <cstdlib>

namespace vorla::loop {

bool DebugEnabled() {
    return std::getenv("VORLA_DEBUG") != nullptr;
}

void Debug(const std::string& text) {
    if (DebugEnabled()) std::fprintf(stderr, "vorla: %s\n", text.c_str());
}

} // namespace vorla::loop
