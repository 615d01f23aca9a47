// Reading a profile file whole, and replacing it so that no crash or kill leaves it truncated.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/ini_document.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::emu {
namespace {

struct ReplaceFaultState {
    int error = 0; // the errno that the next replacement's write fails with
};
ReplaceFaultState ReplaceFault;

} // namespace

void FailNextFileReplace(int error) {
    ReplaceFault.error = error;
}

void detail::ResetReplaceFault() {
    ReplaceFault = ReplaceFaultState{};
}

} // namespace vorla::emu

namespace vorla::emu::detail {
namespace {

bool WriteInjected() {
    if (ReplaceFault.error == 0) return false;
    errno = ReplaceFault.error;
    ReplaceFault.error = 0;
    return true;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The rename is durable only once the directory itself is synced; a failure here loses nothing.
void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// The file that a write must replace: the target of a symbolic link, not the link.
bool WriteTarget(const std::string& path, std::string* target) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        *target = path;
        return true;
    }
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return false; // a dangling link: nothing to follow
    *target = resolved;
    return true;
}

// A writer killed between creating its temporary file and renaming it leaves the temporary behind.
// Before each write, such leftovers of ours for the same file (".<name>.XXXXXX", a regular file of
// this user) that no writer has touched for a minute are removed, so kills cannot make them pile up.
// A younger one may belong to a write still under way in another process and is left alone.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    const std::string prefix = "." + base + ".";
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
        struct stat st {};
        if (fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || now - st.st_mtime < 60)
            continue;
        (void)unlinkat(dirfd(d), entry->d_name, 0);
    }
    closedir(d);
}

} // namespace

FileIdentity IdentityFromStat(const struct stat& st) {
    FileIdentity identity;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.modified = st.st_mtim;
    identity.size = st.st_size;
    return identity;
}

bool IdentityOf(const std::string& path, FileIdentity* identity) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    *identity = IdentityFromStat(st);
    return true;
}

ReadResult ReadWholeFile(const std::string& path, std::string* bytes, FileIdentity* identity, DWORD* error) {
    bytes->clear();
    DWORD ignored = 0;
    if (error == nullptr) error = &ignored;
    // O_NONBLOCK so that a FIFO in the file's place cannot hang the open; only a regular file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = ERROR_BAD_FILE_TYPE;
        close(fd);
        return ReadResult::Failed;
    }
    if (st.st_size > MaxProfileFileSize) {
        *error = ERROR_FILE_TOO_LARGE;
        close(fd);
        return ReadResult::Failed;
    }
    if (identity != nullptr) *identity = IdentityFromStat(st);
    bytes->reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = ERROR_READ_FAULT;
            close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (bytes->size() + static_cast<size_t>(n) > static_cast<size_t>(MaxProfileFileSize)) {
            *error = ERROR_FILE_TOO_LARGE;
            close(fd);
            bytes->clear();
            return ReadResult::Failed;
        }
        bytes->append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    if (CountLineEndings(*bytes) >= static_cast<size_t>(MaxProfileFileLines)) {
        *error = ERROR_FILE_TOO_LARGE;
        bytes->clear();
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, DWORD* error) {
    DWORD ignored = 0;
    if (error == nullptr) error = &ignored;
    std::string target;
    if (!WriteTarget(path, &target)) {
        *error = ERROR_PATH_NOT_FOUND; // a dangling link: nothing to follow
        return false;
    }
    // The rename would replace a file that this user may not write (a read-only file, another user's
    // file in a directory of ours); it must fail as writing into it would.
    if (faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS) == 0 &&
        faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        *error = ErrorFromErrno(errno);
        return false;
    }
    const size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    RemoveStaleTemporaries(dir, base);
    std::string temp = dir + "/." + base + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return false;
    }
    struct stat st {};
    const bool existed = stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        // Never put a file in the place of a FIFO, a device or a directory.
        close(fd);
        unlink(temp.c_str());
        *error = ERROR_BAD_FILE_TYPE;
        return false;
    }
    // The first failing step gives the reason; what follows it is not tried.
    int failure = 0;
    auto step = [&failure](bool ok) {
        if (!ok && failure == 0) failure = errno != 0 ? errno : EIO;
        return ok;
    };
    bool ok = !existed || step(fchmod(fd, st.st_mode & 07777) == 0);
    ok = ok && step(!WriteInjected() && WriteAll(fd, bytes)) && step(fsync(fd) == 0);
    ok = step(close(fd) == 0) && ok;
    ok = ok && step(rename(temp.c_str(), target.c_str()) == 0);
    if (!ok) {
        unlink(temp.c_str());
        *error = ErrorFromErrno(failure);
        return false;
    }
    SyncDirectory(dir);
    return true;
}

} // namespace vorla::emu::detail
