/*
 * Writes an output through a temporary file in the target's directory, so the target's name
 * changes hands only at Commit's rename. Data goes in through Write, Stream or a duplicated
 * descriptor; Finish flushes and closes, and Commit renames, calling Finish first if needed. An
 * object destroyed without a commit removes its temporary, and a shared table of names lets the
 * signal handler do the same.
 */
#include "output/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vorla::render {
namespace {

// The temporary files of the outputs still being written, for the signal handler.
constexpr int MaxTemporaries = 8;
// Atomic slots let the handler read the table without a lock, which it could not take safely while
// interrupting other code.
std::atomic<const char*> Temporaries[MaxTemporaries];

// When all eight slots are taken the name goes unrecorded; the destructor still removes that file,
// but the signal handler does not.
void Register(const char* temp) {
    for (auto& slot : Temporaries) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, temp)) return;
    }
}

// Compares the pointer, not the text, so a registered string must keep its buffer until it is
// unregistered.
void Unregister(const char* temp) {
    for (auto& slot : Temporaries) {
        const char* expected = temp;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

void RemoveTemporariesAndEnd(int signal) {
    for (auto& slot : Temporaries)
        if (const char* temp = slot.load()) unlink(temp);
    // With the default action restored, the raised signal ends the process, and its parent sees a
    // death by that signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// What a file made with open(..., 0666) would get.
mode_t NewFileMode() {
    // The mask can be read only by setting it, so the old one is put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputError::OutputError(const std::string& path, const std::string& reason)
    : std::runtime_error("cannot write " + path + ": " + reason) {}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
    struct stat st {};
    // A symbolic link stays a link: the file it names is replaced.
    if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = realpath(path_.c_str(), nullptr);
        if (resolved == nullptr) {
            if (errno == ENOENT) throw OutputError(path_, "a symbolic link to nothing");
            Fail(errno);
        }
        target_ = resolved;
        std::free(resolved);
    }
    mode_t mode = NewFileMode();
    if (stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        if (!S_ISREG(st.st_mode)) throw OutputError(path_, "not a regular file");
        // A file its owner made read-only is not replaced behind its back.
        if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) Fail(errno);
        // A replaced file hands its permission bits, set-id and sticky bits included, to its
        // successor.
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        Fail(errno);
    }

    const size_t slash = target_.find_last_of('/');
    // Staying in the target's directory keeps the rename within one file system. "out/a.png" gives
    // "out/.a.png.XXXXXX", and a bare "a.png" gives "./.a.png.XXXXXX".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC); // made with mode 0600
    if (fd < 0) Fail(errno);
    // The destructor does not run when a constructor throws, so a failure here cleans up by hand,
    // saving errno before close and unlink can change it.
    if (fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        Fail(error);
    }
    fd_ = fd;
    temp_ = std::move(temp);
    // Registered only once temp_ has its final buffer, since the table keeps the pointer.
    Register(temp_.c_str());
}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) {
        if (!committed_) unlink(temp_.c_str());
        Unregister(temp_.c_str());
    }
}

void OutputFile::Fail(int error, const char* fallback) const {
    throw OutputError(path_, error != 0 ? std::strerror(error) : fallback);
}

// write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// sets no errno and is reported with the fallback text.
void OutputFile::Write(const void* bytes, size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = write(fd_, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(errno);
        if (n == 0) Fail(0);
        at += n;
        size -= static_cast<size_t>(n);
    }
}

// The stream gets its own descriptor, so closing it leaves fd_ open for Finish to sync. Both share
// one file position, but stream data reaches it only when flushed.
FILE* OutputFile::Stream() {
    if (stream_ == nullptr) {
        const int fd = DuplicateDescriptor();
        stream_ = fdopen(fd, "wb");
        if (stream_ == nullptr) {
            const int error = errno;
            close(fd);
            Fail(error);
        }
    }
    return stream_;
}

int OutputFile::DuplicateDescriptor() {
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) Fail(errno);
    return fd;
}

void OutputFile::Finish() {
    if (stream_ != nullptr) {
        // Members are cleared before the calls that may throw, so the destructor cannot close the
        // same stream or descriptor twice.
        FILE* stream = std::exchange(stream_, nullptr);
        // An earlier write error can show in ferror while fflush succeeds; errno then stays 0 and
        // Fail uses its fallback text.
        errno = 0;
        const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
        const int error = errno;
        if (std::fclose(stream) != 0 && flushed) Fail(errno);
        if (!flushed) Fail(error);
    }
    // Syncing must follow the flush, or the stream's buffered bytes would be missed.
    if (fsync(fd_) != 0) Fail(errno);
    const int fd = std::exchange(fd_, -1);
    if (close(fd) != 0) Fail(errno);
    finished_ = true;
}

void OutputFile::Commit() {
    if (!finished_) Finish();
    // If the rename fails, committed_ stays false and the destructor removes the temporary.
    if (rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    committed_ = true;
}

void RemoveTemporariesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        // A signal the parent had ignored (nohup, a background job) stays ignored.
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        std::signal(signal, RemoveTemporariesAndEnd);
    }
}

} // namespace vorla::render
