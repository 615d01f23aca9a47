// OutputFile's system calls on Windows, for vorla-render.exe (see output_file_system.h). The
// temporary file is made beside the final name and moved over it with MOVEFILE_REPLACE_EXISTING
// (rename cannot replace a file there).
#include "output/output_file.h"
#include "output/output_file_system.h"

#include "platform/windows_headers.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <utility>

namespace vorla::output::system {
namespace {

// Bounds the search for a free name: the suffixes run from 0 to 99.
constexpr int TemporaryNameTries = 100;

} // namespace

// Leaves target as the caller set it. For "out\a.png" in process 1234 the first name tried is
// "out\.a.png.1234-0", in the same directory as the target.
int CreateTemporary(const OutputFile& file, std::string& target, std::string& temp) {
    struct _stat64 st {};
    if (_stat64(target.c_str(), &st) == 0) {
        if (st.st_mode & _S_IFDIR) file.Fail(EISDIR);
        if (!(st.st_mode & _S_IFREG)) throw OutputError(file.Path(), "not a regular file");
        // A file its owner made read-only is not replaced behind its back.
        if (_access(target.c_str(), 2) != 0) file.Fail(errno);
    } else if (errno != ENOENT) {
        file.Fail(errno);
    }
    const size_t slash = target.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < TemporaryNameTries; ++attempt) {
        std::string name = dir + "\\." + base + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(attempt);
        // _O_EXCL makes a name already in use fail with EEXIST instead of opening that file, and
        // _O_BINARY stops newline bytes from being translated.
        const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            temp = std::move(name);
            return fd;
        }
        // Only a taken name is worth another attempt; any other error would meet the next name
        // too.
        if (errno != EEXIST) file.Fail(errno);
    }
    file.Fail(EEXIST);
}

// _write returns an int, so a call is capped at 1 GiB to keep the count representable.
// OutputFile::Write loops over the rest: 2.5 GiB goes out in at least three calls.
long WriteSome(int fd, const char* bytes, size_t size) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return _write(fd, bytes, chunk);
}

FILE* OpenStream(int fd) {
    return _fdopen(fd, "wb");
}

int Duplicate(int fd) {
    return _dup(fd);
}

int SyncToDisk(int fd) {
    return _commit(fd);
}

int Close(int fd) {
    return _close(fd);
}

void Remove(const char* path) {
    _unlink(path);
}

// MoveFileExA reports its reason through GetLastError, not errno, so a failure becomes -1 and
// OutputFile::Fail uses its fallback text.
int Replace(const std::string& temp, const std::string& target) {
    return ::MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : -1;
}

void OnEndingSignals(void (*handler)(int)) {
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, handler);
}

} // namespace vorla::output::system
