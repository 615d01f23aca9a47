// ShellExecuteA for the one thing the saver opens: an internet shortcut, whose address goes to the
// desktop's URL handler. The program is started directly with an argument vector (no shell, so no
// character of the address means anything but itself) and is not waited for; a thread of its own
// reaps it when it ends.
#include "platform/emu/shell.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorla::emu {
namespace {

constexpr intptr_t Started = 42;
constexpr intptr_t FileNotFound = 2;   // ERROR_FILE_NOT_FOUND
constexpr intptr_t NoAssociation = 31; // SE_ERR_NOASSOC
constexpr size_t MaxShortcutBytes = 64 * 1024;

std::atomic<int> Running{0};

HINSTANCE Result(intptr_t code) {
    return reinterpret_cast<HINSTANCE>(code);
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && EqualIgnoringCase(text.c_str() + text.size() - n, suffix);
}

// The file's bytes, never following a symbolic link; false when it cannot be read.
bool ReadShortcut(const std::string& path, std::string* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    bool ok = true;
    while (bytes->size() < MaxShortcutBytes) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

// The address of the shortcut's URL= line; empty when it has none.
std::string ShortcutAddress(const std::string& bytes) {
    size_t line = 0;
    while (line < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", line);
        if (end == std::string::npos) end = bytes.size();
        if (end - line > 4 && EqualIgnoringCase(bytes.substr(line, 4).c_str(), "URL="))
            return bytes.substr(line + 4, end - line - 4);
        line = end + 1;
    }
    return {};
}

void* Reap(void* arg) {
    pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(arg));
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    Running.fetch_sub(1);
    return nullptr;
}

bool Start(const char* program, const std::string& address) {
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    Running.fetch_add(1);
    pthread_attr_t attr;
    pthread_t thread;
    bool reaper = pthread_attr_init(&attr) == 0;
    if (reaper) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        reaper =
            pthread_create(&thread, &attr, Reap, reinterpret_cast<void*>(static_cast<intptr_t>(pid))) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!reaper) Reap(reinterpret_cast<void*>(static_cast<intptr_t>(pid))); // no thread: wait here
    return true;
}

} // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
    if (verb != nullptr && !EqualIgnoringCase(verb, "open")) return Result(NoAssociation);
    if (file == nullptr || *file == '\0') return Result(FileNotFound);
    try {
        std::string path = file;
        for (char& c : path)
            if (c == '\\') c = '/';
        if (!EndsWithIgnoringCase(path, ".url")) return Result(NoAssociation);
        std::string bytes;
        if (!ReadShortcut(path, &bytes)) return Result(FileNotFound);
        std::string address = ShortcutAddress(bytes);
        // An address that a program could take for an option is not handed on.
        if (address.empty() || address[0] == '-') return Result(NoAssociation);
        const char* opener = std::getenv("VORLA_URL_OPENER");
        if (opener == nullptr || *opener == '\0') opener = "xdg-open";
        if (Start(opener, address)) return Result(Started);
        // The dialog shows nothing when a link opens nothing, so it is said here, once, on stderr.
        std::fprintf(stderr, "vorla: cannot open %s: no program \"%s\" to hand it to%s\n", address.c_str(),
                     opener, opener == std::string_view("xdg-open") ? " (install xdg-utils)" : "");
        return Result(NoAssociation);
    } catch (...) {
        return Result(NoAssociation);
    }
}

int RunningOpeners() {
    return Running.load();
}

} // namespace vorla::emu
