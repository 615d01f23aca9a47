/*
 * Searches a /proc-style tree for a swaylock process of one user and lets a callback decide
 * whether its environment belongs to this session. Owner and name are checked first, so an
 * environment is read only for a process that passes both.
 */
#include "idle/locker_process.h"

#include <cctype>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::idle {
namespace {

// The value of name in a /proc/PID/environ's NUL-separated entries; fallback when there is none.
std::string EnvironmentValue(const std::string& environ, const std::string& name, const std::string& fallback) {
    const std::string key = name + "=";
    for (size_t at = 0; at < environ.size();) {
        // The minimum turns npos into the size, so a last entry without its NUL is still read
        // whole.
        const size_t end = std::min(environ.find('\0', at), environ.size());
        // The "=" in key keeps BC from matching BCD=1. In "A=1\0BC=2\0", BC= is found at 4 with
        // end 8, which leaves one character, "2".
        if (environ.compare(at, key.size(), key) == 0) return environ.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return fallback;
}

// Whether the locker of /proc entry process is on this session's display.
bool LocksThisSession(const std::string& process, const OfThisSession& ofThisSession) {
    std::ifstream file(process + "/environ", std::ios::binary);
    if (!file) return true;
    const std::string environ((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return true;
    return ofThisSession(EnvironmentValue(environ, "WAYLAND_DISPLAY", "wayland-0"),
                         EnvironmentValue(environ, "XDG_RUNTIME_DIR", ""));
}

} // namespace

bool LockerRuns(const std::string& procRoot, unsigned uid, const OfThisSession& ofThisSession) {
    DIR* dir = opendir(procRoot.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const std::string process = procRoot + "/" + entry->d_name;
        struct stat st {};
        // A process may end between readdir and stat; it is then skipped.
        if (stat(process.c_str(), &st) != 0 || st.st_uid != uid) continue;
        std::ifstream comm(process + "/comm");
        std::string name;
        // getline drops the newline that ends comm, so the comparison is exact.
        if (std::getline(comm, name) && name == "swaylock" && LocksThisSession(process, ofThisSession)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool WlrootsLockerState::Locked() {
    return LockerRuns("/proc", getuid(), ofThisSession_);
}

} // namespace vorla::idle
