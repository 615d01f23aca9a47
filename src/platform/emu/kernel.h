// Kernel side of the emulated Win32 subset: tick count, memory blocks, the private profile (INI)
// functions, the string table, debugger output, the temporary directory and file writing.
#pragma once

#include "platform/emu/win32_types.h"

#include <functional>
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

DWORD GetLastError();
void SetLastError(DWORD code);
// Only FORMAT_MESSAGE_FROM_SYSTEM into the caller's buffer (arguments are never used).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);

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
// What the real clock reads (the saver loop's clock source; empty: the monotonic clock). The loop
// sets it so that a test can run the live path on a scripted clock.
void SetRealClockSource(std::function<DWORD()> source);
void UseVirtualClock(DWORD start);
void SetVirtualTick(DWORD tick);
void AdvanceVirtualTick(DWORD ms);
bool IsVirtualClock();

// ---- test hooks (not Win32) ----
// Makes the n-th Local/Global allocation from now on fail (1 = the next one); 0 turns it off.
void FailAllocationAfter(unsigned n);
// Makes the next replacement of a profile file fail while its temporary file is written, with the
// errno given (ENOSPC: as on a full disk); 0 turns it off.
void FailNextFileReplace(int error);
// Blocks currently allocated through LocalAlloc/GlobalAlloc (for leak and soak checks).
long LiveAllocations();
// Text written by OutputDebugStringA since the last call (also printed to stderr when VORLA_DEBUG is set).
std::string_view DebugOutput();
void ClearDebugOutput();

// The directory in which a bare profile file name (no directory part) lives:
// $VORLA_CONFIG_DIR, else $XDG_CONFIG_HOME/vorla, else $HOME/.config/vorla. A relative
// VORLA_CONFIG_DIR is refused: the directory is then empty, nothing is read and every write fails
// (hosts refuse to start, see SettingsDirectoryError); a relative XDG_CONFIG_HOME is ignored.
std::string SettingsDirectory();
// Why the environment names no usable settings directory (a relative VORLA_CONFIG_DIR), as one line
// for the user; empty when it does.
std::string SettingsDirectoryError();
// Overrides the directory for this process (tests); an empty text returns to the environment's.
void SetSettingsDirectory(const std::string& dir);
// The full path that a profile file name resolves to.
std::string ResolveProfilePath(LPCSTR fileName);

// A profile file larger than this, or of more lines (counted in its own encoding), is neither read
// (it reads as empty) nor replaced (a write fails with ERROR_FILE_TOO_LARGE), so that a hostile file
// costs bounded time and memory (each line held costs some 64 bytes and a key's index entry as much
// again).
constexpr long long MaxProfileFileSize = 8ll << 20;
constexpr long long MaxProfileFileLines = 1ll << 20;
// Why fileName cannot be read as a profile (too large, not a regular file, unreadable), as one line
// for the user; empty when it can be read or does not exist.
std::string ProfileFileError(LPCSTR fileName);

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

// ---- several changes to one profile file as one step (not Win32; platform/profile_update.h) ----
// BeginProfileUpdate takes an exclusive lock (flock) on the directory that holds the file, which
// every writer of the file takes, and reads the file afresh. Until EndProfileUpdate the profile
// functions read and change that copy; EndProfileUpdate then writes the file once (when anything
// changed), reads it afresh next time and releases the lock. A directory that cannot be opened
// leaves the update without a lock. No update begins while one is open (FALSE,
// ERROR_INVALID_PARAMETER; writes to the open update's file then join it). EndProfileUpdate answers
// FALSE, with GetLastError's reason, when the changes were not written.
BOOL BeginProfileUpdate(LPCSTR fileName);
BOOL EndProfileUpdate(LPCSTR fileName);
// The full path of a profile file, for messages (Win32 length rules of GetTempPathA).
DWORD GetProfileFilePathA(LPCSTR fileName, LPSTR buffer, DWORD size);

} // namespace vorla::emu
