// Reading the process's environment: a variable counts as set only when it has a value.
#pragma once

#include <cstdlib>

namespace vorla {

inline bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace vorla
