// The debug log of a live session: with VORLA_DEBUG set, one line on stderr per event worth telling
// ("vorla: started: 640x480, presenter cpu"); without it, nothing.
#pragma once

#include <string>

namespace vorla::loop {

bool DebugEnabled();
void Debug(const std::string& text);

} // namespace vorla::loop
