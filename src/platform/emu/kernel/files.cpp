// The temporary directory and the little file writing that the web-links shortcut needs. Off Windows
// /tmp is shared by all users, so the shortcut goes where only this user can write: a planted file or
// link cannot be opened in its place.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::emu {
namespace {

struct FileState {
    std::map<uintptr_t, int> open; // handle value -> descriptor
    uintptr_t nextHandle = 0x1000; // handle values count up in steps of 4, as Win32's do
    std::string privateTempDir;    // made once per process when XDG_RUNTIME_DIR does not serve
};
FileState Files;

// A directory of ours that nobody else can write into.
bool IsPrivateDirectory(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string TempDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && IsPrivateDirectory(runtime))
        return runtime;
    if (!IsPrivateDirectory(Files.privateTempDir)) {
        char pattern[] = "/tmp/vorla-XXXXXX";
        Files.privateTempDir = mkdtemp(pattern) != nullptr ? pattern : ""; // mkdtemp makes it 0700
    }
    return Files.privateTempDir;
}

} // namespace

// Win32 semantics: the length without the zero; when the buffer is too small, the size it needs
// (with the zero) and nothing written; 0 on failure.
DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    try {
        std::string dir = TempDirectory();
        if (dir.empty()) return 0;
        if (dir.back() != '/') dir += '/';
        if (buffer == nullptr || size < dir.size() + 1) return static_cast<DWORD>(dir.size() + 1);
        std::memcpy(buffer, dir.c_str(), dir.size() + 1);
        return static_cast<DWORD>(dir.size());
    } catch (...) {
        return 0;
    }
}

// Only what the shortcut needs: GENERIC_WRITE with CREATE_ALWAYS. Win32 paths use '\\'. The final
// component is never followed as a symbolic link.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    if (path == nullptr || *path == '\0') return INVALID_HANDLE_VALUE;
    if ((access & GENERIC_WRITE) == 0 || (access & GENERIC_READ) != 0 || disposition != CREATE_ALWAYS)
        return INVALID_HANDLE_VALUE;
    try {
        std::string unixPath = path;
        for (char& c : unixPath)
            if (c == '\\') c = '/';
        const int fd = open(unixPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return INVALID_HANDLE_VALUE;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return INVALID_HANDLE_VALUE;
        }
        const uintptr_t handle = Files.nextHandle;
        try {
            Files.open[handle] = fd;
        } catch (...) {
            close(fd);
            throw;
        }
        Files.nextHandle += 4;
        return reinterpret_cast<HANDLE>(handle);
    } catch (...) {
        return INVALID_HANDLE_VALUE;
    }
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, void*) {
    if (written != nullptr) *written = 0;
    const auto it = Files.open.find(reinterpret_cast<uintptr_t>(file));
    if (it == Files.open.end() || (data == nullptr && bytes != 0)) return FALSE;
    const char* p = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < bytes) {
        const ssize_t n = write(it->second, p + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr) *written = done;
    return done == bytes ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE object) {
    const auto it = Files.open.find(reinterpret_cast<uintptr_t>(object));
    if (it == Files.open.end()) return FALSE;
    const int fd = it->second;
    Files.open.erase(it);
    return close(fd) == 0 ? TRUE : FALSE;
}

// Open files are closed; the private temporary directory stays, it belongs to the process.
void detail::ResetFiles() {
    for (const auto& [handle, fd] : Files.open) close(fd);
    Files.open.clear();
    Files.nextHandle = 0x1000;
}

} // namespace vorla::emu
