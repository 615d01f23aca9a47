// The profile functions' parsed copy of each file, and updates that change a file in several steps
// under a lock and write it once.
//
// A copy stays valid while the file keeps its identity, modification time and size; after a write of
// ours it is read again. So the setup dialog's thousands of lookups parse the file once, and a file
// that another program changes is read again at the next lookup.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/ini_document.h"
#include "platform/emu/kernel/kernel_internal.h"
#include "platform/emu/kernel/profile_cache.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::emu {
namespace detail {
namespace {

struct CachedFile {
    FileIdentity identity;
    IniDocument doc;
};

// At most this many files are held; more are read again as needed.
constexpr size_t MaxCachedFiles = 4;

struct ProfileCacheState {
    std::map<std::string, CachedFile> files; // by resolved path
    // The update in progress: its file, its copy, whether the copy changed, and the lock.
    bool updating = false;
    std::string updatePath;
    ProfileLoad update;
    bool updateChanged = false;
    int lockFd = -1;
};
ProfileCacheState Cache;

// The directory that holds path.
[[maybe_unused]] std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

#ifdef _WIN32
// vorla-render.exe reads and writes no profile file (files_none.cpp): there is nothing to lock.
ProfileLock::ProfileLock(const std::string&) {}
ProfileLock::~ProfileLock() {}
#else
ProfileLock::ProfileLock(const std::string& path) {
    // The directory is the lock: every writer of a file in it must be able to open it (it is where
    // the new file is created), it needs no lock file that could be left behind or planted, and a
    // rename of the file does not move it.
    fd_ = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // The open update already holds this directory's lock (whatever name reached it); a second flock
    // from this process on another descriptor would wait for itself.
    struct stat held {
    }, mine{};
    if (Cache.updating && Cache.lockFd >= 0 && fstat(Cache.lockFd, &held) == 0 && fstat(fd_, &mine) == 0 &&
        held.st_dev == mine.st_dev && held.st_ino == mine.st_ino) {
        close(fd_);
        fd_ = -1;
        return;
    }
    int result;
    do {
        result = flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(fd_);
        fd_ = -1;
    }
}

ProfileLock::~ProfileLock() {
    if (fd_ >= 0) close(fd_); // closing the only descriptor releases the lock
}
#endif

ProfileLoad LoadProfileFile(const std::string& path) {
    ProfileLoad load;
    std::string bytes;
    FileIdentity identity;
    load.result = ReadWholeFile(path, &bytes, &identity, &load.error);
    if (load.result == ReadResult::Ok) load.doc = ParseIni(bytes);
    return load;
}

const IniDocument* CachedProfile(const std::string& path) {
    if (Cache.updating && Cache.updatePath == path)
        return Cache.update.result == ReadResult::Failed ? nullptr : &Cache.update.doc;
    FileIdentity now;
    if (!IdentityOf(path, &now)) {
        Cache.files.erase(path);
        return nullptr;
    }
    auto found = Cache.files.find(path);
    if (found != Cache.files.end() && found->second.identity == now) return &found->second.doc;
    if (found != Cache.files.end()) Cache.files.erase(found);

    std::string bytes;
    CachedFile file;
    if (ReadWholeFile(path, &bytes, &file.identity) != ReadResult::Ok) return nullptr;
    file.doc = ParseIni(bytes);
    bytes = std::string(); // the bytes go before the copy is kept
    if (Cache.files.size() >= MaxCachedFiles) Cache.files.clear();
    return &Cache.files.emplace(path, std::move(file)).first->second.doc;
}

void ForgetProfile(const std::string& path) {
    Cache.files.erase(path);
}

ProfileLoad* UpdateOf(const std::string& path) {
    return Cache.updating && Cache.updatePath == path ? &Cache.update : nullptr;
}

void MarkUpdateChanged() {
    Cache.updateChanged = true;
}

bool StoreProfile(const std::string& path, bool bareName, const IniDocument& doc, DWORD* error) {
    ForgetProfile(path); // whatever happens, the next lookup reads the file
    if (int failure = 0; bareName && !MakeDirectories(SettingsDirectory(), &failure)) {
        *error = ErrorFromErrno(failure);
        return false;
    }
    return ReplaceFileAtomically(path, SerializeIni(doc), error);
}

// The update's copy is dropped (the next lookup reads the file) and the lock released.
void EndUpdate() {
    ForgetProfile(Cache.updatePath);
    if (Cache.lockFd >= 0) close(Cache.lockFd);
    Cache.lockFd = -1;
    Cache.updating = false;
    Cache.updatePath.clear();
    Cache.update = ProfileLoad{};
    Cache.updateChanged = false;
}

void ResetProfileCache() {
    EndUpdate();
    Cache = ProfileCacheState{};
}

} // namespace detail

BOOL BeginProfileUpdate(LPCSTR fileName) {
    try {
        const std::string path = ResolveProfilePath(fileName);
        // One update at a time: a caller whose Begin fails writes as usual, so inside an open update
        // of the same file its writes join that update.
        if (path.empty() || detail::Cache.updating) {
            SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The lock is taken on the file's directory, which may not exist yet.
        if (detail::IsBareFileName(fileName)) (void)detail::MakeDirectories(SettingsDirectory());
        detail::ProfileLock lock(path);
        // Read afresh under the lock: another process may have written a moment ago.
        detail::ForgetProfile(path);
        detail::ProfileLoad load = detail::LoadProfileFile(path);
        detail::Cache.update = std::move(load);
        detail::Cache.updatePath = path;
        detail::Cache.updateChanged = false;
        detail::Cache.lockFd = lock.Release();
        detail::Cache.updating = true;
        return TRUE;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

BOOL EndProfileUpdate(LPCSTR fileName) {
    if (!detail::Cache.updating) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL result = TRUE;
    try {
        if (detail::Cache.updateChanged) {
            DWORD error = ERROR_SUCCESS;
            if (!detail::StoreProfile(detail::Cache.updatePath, detail::IsBareFileName(fileName),
                                      detail::Cache.update.doc, &error)) {
                SetLastError(error);
                result = FALSE;
            }
        }
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        result = FALSE;
    }
    detail::EndUpdate();
    return result;
}

DWORD GetProfileFilePathA(LPCSTR fileName, LPSTR buffer, DWORD size) {
    try {
        const std::string path = ResolveProfilePath(fileName);
        if (buffer == nullptr || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    } catch (...) {
        return 0;
    }
}

std::string ProfileFileError(LPCSTR fileName) {
    const std::string path = ResolveProfilePath(fileName);
    if (path.empty()) return {};
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > MaxProfileFileSize) {
        return path + " is larger than " + std::to_string(MaxProfileFileSize >> 20) +
               " MiB, more than a settings file may be; it is neither read nor replaced";
    }
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    if (detail::ReadWholeFile(path, &bytes, nullptr, &error) != detail::ReadResult::Failed) return {};
    if (error == ERROR_FILE_TOO_LARGE)
        return path + " holds more than " + std::to_string(MaxProfileFileLines) +
               " lines, more than a settings file may; it is neither read nor replaced";
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return path + " cannot be read: " + reason;
}

} // namespace vorla::emu
