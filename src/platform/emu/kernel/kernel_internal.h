// Shared by the kernel emulation's files only.
#pragma once

#include "platform/emu/win32_types.h"

#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vorla::emu::detail {

// Each area's return to its process-start state, which ResetKernel runs in turn.
void ResetClock();
void ResetMemory();
void ResetDebugOutput();
void ResetSettingsDirectory();
void ResetFiles();
void ResetProfileOverrides();
void ResetLastError();
void ResetProfileCache();
void ResetReplaceFault();

// The Win32 error code that stands for an errno value.
DWORD ErrorFromErrno(int error);

// A setting given for this run only (SetProfileOverride), consulted before the profile file.
bool FindProfileOverride(const char* section, const char* key, std::string* text);

// A profile file name without a directory part lives in SettingsDirectory().
bool IsBareFileName(const char* fileName);

// Creates dir and its missing parents, each new one with mode 0700; true when dir then exists.
// Otherwise *failure (when given) is the errno of the step that failed: ENOTDIR when a file stands
// where a directory should, mkdir's own error when one could not be made.
bool MakeDirectories(const std::string& dir, int* failure = nullptr);

// What tells one version of a file from another: a rename puts another inode in its place, an
// edit in place changes its modification time or its size.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && size == other.size;
    }
};
// The identity of the file at path (a symbolic link followed); false when there is none.
bool IdentityOf(const std::string& path, FileIdentity* identity);

enum class ReadResult { Ok, Missing, Failed };
// Reads a whole regular file of at most MaxProfileFileSize bytes (a missing file is not a failure of
// the caller's making). On failure *error holds the reason (ERROR_FILE_TOO_LARGE, ...).
ReadResult ReadWholeFile(const std::string& path, std::string* bytes, FileIdentity* identity = nullptr,
                         DWORD* error = nullptr);

// Replaces path with bytes so that readers see the old file or the new one, never a part: a temporary
// file in the same directory is written, synced and renamed over path. A new file gets mode 0600, an
// existing one keeps its mode; a symbolic link is followed, not replaced; an existing file that this
// user may not write is not replaced. On failure the old file is untouched, the temporary file
// removed and *error holds the reason.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, DWORD* error = nullptr);

} // namespace vorla::emu::detail
