// The system's <windows.h>, as every file of ours that calls the real API includes it: without the
// min and max macros, which would break std::min and std::max in the code after it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
