// Shared by the profile functions only: the parsed copy of each file, the update in progress, and
// the lock that every writer of a file takes.
#pragma once

#include "platform/emu/kernel/ini_document.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <string>

namespace vorla::emu::detail {

// An exclusive flock on the directory that holds path, held for the object's life. When the
// directory cannot be opened nothing is locked: the write that follows then fails on its own.
class ProfileLock {
  public:
    explicit ProfileLock(const std::string& path);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;
    // Hands the descriptor (and the lock) to the caller.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

// A file read afresh: its document (empty when missing), or the reason it could not be read.
struct ProfileLoad {
    ReadResult result = ReadResult::Missing;
    DWORD error = ERROR_SUCCESS;
    IniDocument doc;
};
ProfileLoad LoadProfileFile(const std::string& path);

// The parsed file for reading: the update's copy while one is open for path, else the cached copy,
// read again when the file changed. nullptr when it is missing or cannot be read.
const IniDocument* CachedProfile(const std::string& path);
void ForgetProfile(const std::string& path);

// The update open for path, or nullptr; its copy is changed in place and marked as changed.
ProfileLoad* UpdateOf(const std::string& path);
void MarkUpdateChanged();
void EndUpdate();

// Writes doc to path (creating the settings directory for a bare file name); the cached copy is
// dropped either way. False with *error set when the file was not replaced.
bool StoreProfile(const std::string& path, bool bareName, const IniDocument& doc, DWORD* error);

} // namespace vorla::emu::detail
