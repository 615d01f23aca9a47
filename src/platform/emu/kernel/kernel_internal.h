// Shared by the kernel emulation's files only.
#pragma once

#include <string>
#include <string_view>

namespace vorla::emu::detail {

// Each area's return to its process-start state, which ResetKernel runs in turn.
void ResetClock();
void ResetMemory();
void ResetDebugOutput();
void ResetSettingsDirectory();
void ResetFiles();
void ResetProfileOverrides();

// A setting given for this run only (SetProfileOverride), consulted before the profile file.
bool FindProfileOverride(const char* section, const char* key, std::string* text);

// A profile file name without a directory part lives in SettingsDirectory().
bool IsBareFileName(const char* fileName);

// Creates dir and its missing parents, each new one with mode 0700; true when dir then exists.
bool MakeDirectories(const std::string& dir);

enum class ReadResult { Ok, Missing, Failed };
// Reads a whole file as bytes (a missing file is not a failure of the caller's making).
ReadResult ReadWholeFile(const std::string& path, std::string* bytes);

// Replaces path with bytes so that readers see the old file or the new one, never a part: a temporary
// file in the same directory is written, synced and renamed over path. A new file gets mode 0600, an
// existing one keeps its mode; a symbolic link is followed, not replaced. On failure the old file is
// untouched and the temporary file removed.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

} // namespace vorla::emu::detail
