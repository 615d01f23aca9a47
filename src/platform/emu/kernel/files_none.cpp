// The files of the emulated kernel in vorla-render.exe, the renderer built for Windows: it keeps no
// settings and writes no shortcut, so there is no settings directory (every profile name resolves to
// no file: the built-in defaults and --set decide), no file is read or replaced, and no file opens.
// Off Windows files.cpp, profile_file.cpp and settings_directory.cpp do the real work.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cerrno>
#include <cstring>

namespace vorla::emu {

DWORD GetTempPathA(DWORD, LPSTR) {
    return 0;
}

HANDLE CreateFileA(LPCSTR, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
    return INVALID_HANDLE_VALUE;
}

BOOL WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD written, void*) {
    if (written != nullptr) *written = 0;
    return FALSE;
}

BOOL CloseHandle(HANDLE) {
    return FALSE;
}

void detail::ResetFiles() {}

void FailNextFileReplace(int) {}

void detail::ResetReplaceFault() {}

bool detail::IdentityOf(const std::string&, FileIdentity*) {
    return false;
}

detail::ReadResult detail::ReadWholeFile(const std::string&, std::string* bytes, FileIdentity*, DWORD*) {
    bytes->clear();
    return ReadResult::Missing;
}

bool detail::ReplaceFileAtomically(const std::string&, std::string_view, DWORD* error) {
    if (error != nullptr) *error = ERROR_ACCESS_DENIED;
    return false;
}

std::string SettingsDirectory() {
    return {};
}

std::string SettingsDirectoryError() {
    return {};
}

void SetSettingsDirectory(const std::string&) {}

std::string ResolveProfilePath(LPCSTR fileName) {
    return detail::IsBareFileName(fileName) ? std::string() : std::string(fileName);
}

bool detail::IsBareFileName(const char* fileName) {
    return fileName == nullptr || (std::strchr(fileName, '/') == nullptr && std::strchr(fileName, '\\') == nullptr);
}

bool detail::MakeDirectories(const std::string&, int* failure) {
    if (failure != nullptr) *failure = ENOENT; // this build keeps no files
    return false;
}

void detail::ResetSettingsDirectory() {}

} // namespace vorla::emu
