#include "loop/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorla::host {

SessionLock HoldSessionLock(const std::string& name, std::string* holder) {
    std::string file = name; // one file name, whatever the session's name holds
    std::replace(file.begin(), file.end(), '/', '_');
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = runtime && *runtime
                                 ? std::string(runtime) + "/vorla-" + file + ".lock"
                                 : "/tmp/vorla-" + std::to_string(getuid()) + "-" + file + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *holder = "cannot open " + path + " (" + std::strerror(errno) + ")";
        return SessionLock::Unavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        const ssize_t got = pread(fd, text, sizeof text - 1, 0);
        holder->assign(text, got > 0 ? static_cast<size_t>(got) : 0);
        while (!holder->empty() && (holder->back() == '\n' || holder->back() == ' ')) holder->pop_back();
        close(fd);
        return SessionLock::HeldByOther;
    }
    // Held: the descriptor stays open (and locked) until the process ends.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds all the same; only the holder's id goes unsaid.
    }
    return SessionLock::Held;
}

} // namespace vorla::host
