// OutputFile for Windows (vorla-render.exe): the same promise as output_file.cpp, with Windows' own
// calls. The temporary file is made beside the final name and moved over it with
// MOVEFILE_REPLACE_EXISTING once complete (rename cannot replace a file there).
#include "output/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <utility>
#include <windows.h>

namespace vorla::render {
namespace {

// An output's life runs from the constructor, which creates the temporary file, through writes to
// `fd_` or its stream, to Finish and Commit; the destructor cleans up whatever was not committed.
// The slots below share the temporary names with the signal handler, so an interrupted process can
// delete them too.
constexpr int MaxTemporaries = 8;
std::atomic<const char*> Temporaries[MaxTemporaries];
constexpr int TemporaryNameTries = 100;

void Register(const char* temp) {
    for (auto& slot : Temporaries) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, temp)) return;
    }
}

// Matches by pointer, not by text, so it needs the very pointer given to Register.
void Unregister(const char* temp) {
    for (auto& slot : Temporaries) {
        const char* expected = temp;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

void RemoveTemporariesAndEnd(int signal) {
    for (auto& slot : Temporaries)
        if (const char* temp = slot.load()) _unlink(temp);
    // With the default action restored, raising the signal again ends the process instead of
    // re-entering this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

OutputError::OutputError(const std::string& path, const std::string& reason)
    : std::runtime_error("cannot write " + path + ": " + reason) {}

// `target_` copies `path_`, which works because `path_` is declared, and so initialised, first.
OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
    struct _stat64 st {};
    if (_stat64(target_.c_str(), &st) == 0) {
        if (st.st_mode & _S_IFDIR) Fail(EISDIR);
        if (!(st.st_mode & _S_IFREG)) throw OutputError(path_, "not a regular file");
        // A file its owner made read-only is not replaced behind its back.
        if (_access(target_.c_str(), 2) != 0) Fail(errno);
    } else if (errno != ENOENT) {
        Fail(errno);
    }
    const size_t slash = target_.find_last_of("/\\");
    // A leading separator is kept as the root. For "out/a.png" in process 42, the first name tried
    // is "out\.a.png.42-0".
    const std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    for (int attempt = 0; attempt < TemporaryNameTries && fd_ < 0; ++attempt) {
        const std::string temp = dir + "\\." + base + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(attempt);
        // `_O_EXCL` turns an existing name into EEXIST, which moves on to the next attempt;
        // `_O_BINARY` stops newline translation.
        const int fd = _open(temp.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = temp;
        } else if (errno != EEXIST) {
            Fail(errno);
        }
    }
    if (fd_ < 0) Fail(EEXIST);
    // The slot holds a pointer into `temp_`, so that string must stay unchanged until Unregister.
    Register(temp_.c_str());
}

OutputFile::~OutputFile() {
    // Both handles close before the unlink, since Windows refuses to delete a file the runtime
    // still holds open.
    if (stream_ != nullptr) std::fclose(stream_);
    if (fd_ >= 0) _close(fd_);
    if (!temp_.empty()) {
        if (!committed_) _unlink(temp_.c_str());
        Unregister(temp_.c_str());
    }
}

void OutputFile::Fail(int error, const char* fallback) const {
    throw OutputError(path_, error != 0 ? std::strerror(error) : fallback);
}

void OutputFile::Write(const void* bytes, size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // `_write` returns an int, so 1 GiB chunks keep the count positive; 3 GiB takes at least
        // three calls.
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int n = _write(fd_, at, chunk);
        if (n < 0) Fail(errno);
        if (n == 0) Fail(0);
        at += n;
        size -= static_cast<size_t>(n);
    }
}

FILE* OutputFile::Stream() {
    if (stream_ == nullptr) {
        // The stream owns a duplicate, so closing it leaves `fd_` open for `_commit`.
        const int fd = DuplicateDescriptor();
        stream_ = _fdopen(fd, "wb");
        if (stream_ == nullptr) {
            const int error = errno;
            _close(fd);
            Fail(error);
        }
    }
    return stream_;
}

int OutputFile::DuplicateDescriptor() {
    const int fd = _dup(fd_);
    if (fd < 0) Fail(errno);
    return fd;
}

void OutputFile::Finish() {
    if (stream_ != nullptr) {
        // Cleared before anything can throw, so the destructor cannot close the stream twice.
        FILE* stream = std::exchange(stream_, nullptr);
        // An error flagged by an earlier write may leave no errno here; 0 then selects the
        // fallback text.
        errno = 0;
        const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
        const int error = errno;
        if (std::fclose(stream) != 0 && flushed) Fail(errno);
        if (!flushed) Fail(error);
    }
    // Needs the open descriptor, and follows the stream's flush so its buffered bytes are
    // included.
    if (_commit(fd_) != 0) Fail(errno);
    const int fd = std::exchange(fd_, -1);
    if (_close(fd) != 0) Fail(errno);
    finished_ = true;
}

void OutputFile::Commit() {
    if (!finished_) Finish();
    // MoveFileExA does not report through errno, hence the fixed reason.
    if (!::MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(0, "the finished file could not replace it");
    committed_ = true;
}

void RemoveTemporariesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, RemoveTemporariesAndEnd);
}

} // namespace vorla::render
