// OutputFile on any system: the temporary files' list for the signal handler, the writes and the
// final move; the system's calls are in output_file_posix.cpp or output_file_win32.cpp.
#include "output/output_file.h"

#include "output/output_file_system.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace vorla::output {
namespace {

// The temporary files of the outputs still being written, for the signal handler.
constexpr int MaxTemporaries = 8;
// Each slot holds a pointer into an OutputFile's temp_, not a copy, and null marks a free slot.
// temp_ must therefore stay unchanged while it is registered.
std::atomic<const char*> Temporaries[MaxTemporaries];

// Claims the first free slot by compare-exchange. With all eight taken, the name is left out and
// only the destructor removes that file.
void Register(const char* temp) {
    for (auto& slot : Temporaries) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, temp)) return;
    }
}

void Unregister(const char* temp) {
    for (auto& slot : Temporaries) {
        const char* expected = temp;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

// Restoring the default action before raising the signal again makes the process end by that
// signal, so its parent sees the real cause.
void RemoveTemporariesAndEnd(int signal) {
    for (auto& slot : Temporaries)
        if (const char* temp = slot.load()) system::Remove(temp);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

OutputError::OutputError(const std::string& path, const std::string& reason)
    : std::runtime_error("cannot write " + path + ": " + reason) {}

// A throw from CreateTemporary leaves nothing registered, and the destructor does not run for a
// half-built object.
OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
    fd_ = system::CreateTemporary(*this, target_, temp_);
    Register(temp_.c_str());
}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (fd_ >= 0) system::Close(fd_);
    if (!temp_.empty()) {
        // The name is unregistered only after the removal, so a signal arriving in between still
        // finds it.
        if (!committed_) system::Remove(temp_.c_str());
        Unregister(temp_.c_str());
    }
}

void OutputFile::Fail(int error, const char* fallback) const {
    throw OutputError(path_, error > 0 ? std::strerror(error) : fallback);
}

void OutputFile::Write(const void* bytes, size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const long n = system::WriteSome(fd_, at, size);
        if (n < 0) Fail(errno);
        // A write that takes nothing would repeat forever, and it sets no errno, hence the
        // fallback text.
        if (n == 0) Fail(0);
        at += n;
        size -= static_cast<size_t>(n);
    }
}

FILE* OutputFile::Stream() {
    if (stream_ == nullptr) {
        // The stream gets its own descriptor, so fclose in Finish leaves fd_ open for SyncToDisk.
        const int fd = DuplicateDescriptor();
        stream_ = system::OpenStream(fd);
        if (stream_ == nullptr) {
            // Saved first, since Close may overwrite errno.
            const int error = errno;
            system::Close(fd);
            Fail(error);
        }
    }
    return stream_;
}

int OutputFile::DuplicateDescriptor() {
    const int fd = system::Duplicate(fd_);
    if (fd < 0) Fail(errno);
    return fd;
}

void OutputFile::Finish() {
    if (stream_ != nullptr) {
        // Cleared before anything can throw, or the destructor would close the stream a second
        // time.
        FILE* stream = std::exchange(stream_, nullptr);
        // ferror may report an earlier failure that leaves errno untouched; zero then selects the
        // fallback instead of a stale reason.
        errno = 0;
        const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
        const int error = errno;
        if (std::fclose(stream) != 0 && flushed) Fail(errno);
        if (!flushed) Fail(error);
    }
    if (system::SyncToDisk(fd_) != 0) Fail(errno);
    const int fd = std::exchange(fd_, -1);
    if (system::Close(fd) != 0) Fail(errno);
    finished_ = true;
}

void OutputFile::Commit() {
    if (!finished_) Finish();
    if (const int error = system::Replace(temp_, target_); error != 0)
        Fail(error, "the finished file could not replace it");
    committed_ = true;
}

void RemoveTemporariesOnSignals() {
    system::OnEndingSignals(RemoveTemporariesAndEnd);
}

} // namespace vorla::output
