// Windows only: several changes to one profile file as one step, as the emulated profile service
// offers them off Windows (platform/emu/kernel.h), and the full path of a profile file.
//
// The real profile functions write each change at once, so an update here only serialises the
// writers: an exclusive LockFileEx lock on a lock file of this user's. The lock file lives in the
// user's temporary directory, not beside the file: the Windows directory, where control.ini lives,
// is not writable by every user.
#pragma once

#include "platform/windows_headers.h"

#include <cstring>

namespace vorla::profile {

// The open update's lock file (one at a time).
inline HANDLE UpdateLock = INVALID_HANDLE_VALUE;

} // namespace vorla::profile

inline BOOL BeginProfileUpdate(LPCSTR fileName) {
    if (fileName == nullptr || vorla::profile::UpdateLock != INVALID_HANDLE_VALUE) return FALSE;
    char path[MAX_PATH + 32];
    const DWORD length = GetTempPathA(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH) return FALSE;
    const char* base = std::strrchr(fileName, '\\');
    base = base != nullptr ? base + 1 : fileName;
    if (length + std::strlen("vorla-") + std::strlen(base) + std::strlen(".lock") >= sizeof path)
        return FALSE;
    std::strcat(path, "vorla-");
    std::strcat(path, base);
    std::strcat(path, ".lock");
    HANDLE lock = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return FALSE;
    OVERLAPPED whole{};
    if (!LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
        CloseHandle(lock);
        return FALSE;
    }
    vorla::profile::UpdateLock = lock;
    return TRUE;
}

// Every change was written when it was made; ending the update only releases the lock.
inline BOOL EndProfileUpdate(LPCSTR) {
    HANDLE lock = vorla::profile::UpdateLock;
    if (lock == INVALID_HANDLE_VALUE) return FALSE;
    vorla::profile::UpdateLock = INVALID_HANDLE_VALUE;
    OVERLAPPED whole{};
    UnlockFileEx(lock, 0, 1, 0, &whole);
    CloseHandle(lock);
    return TRUE;
}

// A bare file name lives in the Windows directory, as the profile functions resolve it.
inline DWORD GetProfileFilePathA(LPCSTR fileName, LPSTR buffer, DWORD size) {
    if (fileName == nullptr) return 0;
    char path[MAX_PATH * 2] = {};
    if (std::strchr(fileName, '\\') == nullptr && std::strchr(fileName, '/') == nullptr) {
        const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return 0;
        if (path[length - 1] != '\\') std::strcat(path, "\\");
    }
    if (std::strlen(path) + std::strlen(fileName) >= sizeof path) return 0;
    std::strcat(path, fileName);
    const DWORD length = static_cast<DWORD>(std::strlen(path));
    if (buffer == nullptr || size < length + 1) return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}
