#include "loop/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace vorla::loop {
namespace {

std::string Flat(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string Reason() {
    return std::string(" (") + std::strerror(errno) + ")";
}

struct LockPlace {
    std::string directory;
    std::string file; // the file's name within it
};

// Where the lock of kind in session lives: the runtime directory, private to the user by its
// definition, else the user's cache directory (which another machine may share: the machine's name
// is in the file's). *why when neither is there to name.
bool PlaceOf(const std::string& kind, const std::string& session, LockPlace* place, std::string* why) {
    const std::string name = Flat(kind) + "-" + Flat(session);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        *place = {runtime, "vorla-" + name + ".lock"};
        return true;
    }
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        cache = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || *home != '/') {
            *why =
                "neither XDG_RUNTIME_DIR nor a home directory is set, so there is no private directory for "
                "the lock";
            return false;
        }
        cache = std::string(home) + "/.cache";
    }
    utsname machine{};
    const std::string host = uname(&machine) == 0 ? Flat(machine.nodename) : "localhost";
    *place = {cache + "/vorla", "vorla-" + name + "-" + host + ".lock"};
    // Made the user's alone; one that is there already is checked like any other.
    if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make " + cache + Reason();
        return false;
    }
    if (mkdir(place->directory.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make " + place->directory + Reason();
        return false;
    }
    return true;
}

// The lock's directory, opened when it is the user's own and nobody else may write in it (a file
// another user may make, replace or point elsewhere is no lock of this user's); -1 and *why otherwise.
int OpenPrivateDirectory(const LockPlace& place, std::string* why) {
    const int fd = open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot open " + place.directory + "/" + place.file + Reason();
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        *why = "cannot read " + place.directory + Reason();
    } else if (status.st_uid != geteuid()) {
        *why = place.directory + " belongs to user " + std::to_string(status.st_uid) +
               ", not to this user (" + std::to_string(geteuid()) + ")";
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        *why = place.directory + " may be written by other users (mode " + mode + ")";
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

} // namespace

SessionLock HoldSessionLock(const std::string& kind, const std::string& session, std::string* holder) {
    LockPlace place;
    if (!PlaceOf(kind, session, &place, holder)) return SessionLock::Unavailable;
    const int directory = OpenPrivateDirectory(place, holder);
    if (directory < 0) return SessionLock::Unavailable;
    const std::string path = place.directory + "/" + place.file;
    const int fd = openat(directory, place.file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    close(directory);
    if (fd < 0) {
        errno = openError;
        *holder = "cannot open " + path + Reason();
        return SessionLock::Unavailable;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        close(fd);
        *holder = path + " is not a file of this user's";
        return SessionLock::Unavailable;
    }
    // The system says who holds a record lock, so no reader can take a word of the file for the
    // holder's. A holder that ends between the refusal and the question frees the lock: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fcntl(fd, F_SETLK, &whole) == 0) return SessionLock::Held; // fd stays open, and locked
        if (errno != EACCES && errno != EAGAIN) {
            *holder = "cannot lock " + path + Reason();
            close(fd);
            return SessionLock::Unavailable;
        }
        if (fcntl(fd, F_GETLK, &whole) == 0 && whole.l_type != F_UNLCK) {
            *holder = whole.l_pid > 0 ? std::to_string(whole.l_pid) : "";
            close(fd);
            return SessionLock::HeldByOther;
        }
    }
    close(fd);
    *holder = "";
    return SessionLock::HeldByOther;
}

} // namespace vorla::loop
