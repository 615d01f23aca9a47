// Kernel side of the emulated Win32 subset: tick count, memory blocks, the private profile (INI)
// functions, the string table, debugger output, the temporary directory and file writing.
#pragma once

#include "platform/emu/win32_types.h"

#include <string>
#include <string_view>

namespace vorla::emu {

// ---- Win32 calls ----
// Milliseconds from the one tick source: the real monotonic clock or the virtual clock (below).
DWORD GetTickCount();

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL block);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size,
                               LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR fileName);

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
void OutputDebugStringA(LPCSTR text);

DWORD GetTempPathA(DWORD size, LPSTR buffer);
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD attributes, HANDLE templateFile);
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, void* overlapped);
BOOL CloseHandle(HANDLE object);

// ---- the tick source (not Win32): hosts use the real clock, tests and vorla-render a virtual one ----
// The real clock counts milliseconds from an arbitrary start. The virtual clock reads what was last set
// (wrapping modulo 2^32); setting or advancing it also switches it on.
void UseRealClock();
void UseVirtualClock(DWORD start);
void SetVirtualTick(DWORD tick);
void AdvanceVirtualTick(DWORD ms);
bool IsVirtualClock();

// ---- test hooks (not Win32) ----
// Makes the n-th Local/Global allocation from now on fail (1 = the next one); 0 turns it off.
void FailAllocationAfter(unsigned n);
// Blocks currently allocated through LocalAlloc/GlobalAlloc (for leak and soak checks).
long LiveAllocations();
// Text written by OutputDebugStringA since the last call (also printed to stderr when VORLA_DEBUG is set).
std::string_view DebugOutput();
void ClearDebugOutput();

// The directory in which a bare profile file name (no directory part) lives:
// $VORLA_CONFIG_DIR, else $XDG_CONFIG_HOME/vorla, else $HOME/.config/vorla.
std::string SettingsDirectory();
// Overrides the directory for this process (tests); an empty text returns to the environment's.
void SetSettingsDirectory(const std::string& dir);
// The full path that a profile file name resolves to.
std::string ResolveProfilePath(LPCSTR fileName);

// Puts everything above back to its process-start state (tests).
void ResetKernel();

} // namespace vorla::emu

namespace vorla::emu {

// ---- settings for one run (not Win32) ----
// Makes the profile functions answer text for key in section (case-insensitive), whatever the file
// holds, for this process only; nothing is written to any file. A null text removes the override.
// Hosts use it for settings given on the command line.
void SetProfileOverride(LPCSTR section, LPCSTR key, LPCSTR text);
void ClearProfileOverrides();

} // namespace vorla::emu
