// The Win32 subset that the saver core uses.
//
// On Windows this is the real API. Everywhere else it is our own small implementation in
// platform/emu: the same names, types, structures and constant values, so that the core reads and
// means the same on both.
#pragma once

#include "platform/native.h"

#if VORLA_NATIVE_WIN32
#include "platform/windows_headers.h"
#include <shellapi.h>
#include "platform/gdi.h"
#include "platform/profile_update.h"
#else
#include "platform/emu/win32_types.h"
#include "platform/emu/kernel.h"
#include "platform/emu/gdi.h"
#include "platform/emu/user.h"
#include "platform/emu/dialog.h"
#include "platform/emu/shell.h"
#endif
#include "platform/scrnsave.h"

#if !VORLA_NATIVE_WIN32
// Off Windows the calls live in our own namespace; the core names them as Win32 does.
using namespace vorla::emu;
#endif
