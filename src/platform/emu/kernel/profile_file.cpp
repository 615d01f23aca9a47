// Reading a profile file whole, and replacing it so that no crash or kill leaves it truncated.
#include "platform/emu/kernel/kernel_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::emu::detail {
namespace {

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

ReadResult ReadWholeFile(const std::string& path, std::string* bytes) {
    bytes->clear();
    // O_NONBLOCK so that a FIFO in the file's place cannot hang the open; only a regular file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::Failed;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        bytes->append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return ReadResult::Ok;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    std::string target;
    if (!WriteTarget(path, &target)) return false;
    const size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    RemoveStaleTemporaries(dir, base);
    std::string temp = dir + "/." + base + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0) return false;
    struct stat st {};
    const bool existed = stat(target.c_str(), &st) == 0;
    bool ok = !existed || fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    SyncDirectory(dir);
    return true;
}

} // namespace vorla::emu::detail
