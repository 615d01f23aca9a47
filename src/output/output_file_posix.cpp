// OutputFile's system calls on POSIX systems (see output_file_system.h).
#include "output/output_file.h"
#include "output/output_file_system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vorla::output::system {
namespace {

// What a file made with open(..., 0666) would get.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

int CreateTemporary(const OutputFile& file, std::string& target, std::string& temp) {
    struct stat st {};
    // A symbolic link stays a link: the file it names is replaced.
    if (lstat(file.Path().c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = realpath(file.Path().c_str(), nullptr);
        if (resolved == nullptr) {
            if (errno == ENOENT) throw OutputError(file.Path(), "a symbolic link to nothing");
            file.Fail(errno);
        }
        target = resolved;
        std::free(resolved);
    }
    mode_t mode = NewFileMode();
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) file.Fail(EISDIR);
        if (!S_ISREG(st.st_mode)) throw OutputError(file.Path(), "not a regular file");
        // A file its owner made read-only is not replaced behind its back.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) file.Fail(errno);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        file.Fail(errno);
    }

    const size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string name = dir + "/." + base + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC); // made with mode 0600
    if (fd < 0) file.Fail(errno);
    if (fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        unlink(name.c_str());
        file.Fail(error);
    }
    temp = std::move(name);
    return fd;
}

long WriteSome(int fd, const char* bytes, size_t size) {
    for (;;) {
        const ssize_t n = write(fd, bytes, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

FILE* OpenStream(int fd) {
    return fdopen(fd, "wb");
}

int Duplicate(int fd) {
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

int SyncToDisk(int fd) {
    return fsync(fd);
}

int Close(int fd) {
    return close(fd);
}

void Remove(const char* path) {
    unlink(path);
}

int Replace(const std::string& temp, const std::string& target) {
    return rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void OnEndingSignals(void (*handler)(int)) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        // A signal the parent had ignored (nohup, a background job) stays ignored.
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        std::signal(signal, handler);
    }
}

} // namespace vorla::output::system
