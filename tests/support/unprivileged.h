// Checks that file permissions must bind: they do not bind root, so under root (as in CI) such a check
// runs in a child process that has become the unprivileged user "nobody" first.
#pragma once

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorla::testing {

// What RunUnprivileged returns when no unprivileged process can be had (root without the right to
// change its user, as in some containers).
constexpr int CannotRunUnprivileged = 77;

struct UserIds {
    uid_t uid;
    gid_t gid;
};

// The user a check runs as: ourselves, or "nobody" when we are root.
inline UserIds UnprivilegedUser() {
    if (geteuid() != 0) return {geteuid(), getegid()};
    const passwd* nobody = getpwnam("nobody");
    return nobody ? UserIds{nobody->pw_uid, nobody->pw_gid} : UserIds{65534, 65534};
}

// Hands a file or directory to the user the check runs as (nothing to do unless we are root).
inline bool GiveToUnprivilegedUser(const std::string& path) {
    if (geteuid() != 0) return true;
    const UserIds user = UnprivilegedUser();
    return lchown(path.c_str(), user.uid, user.gid) == 0;
}

// Runs body in a child process as the unprivileged user and returns what it returned (0-76), or
// CannotRunUnprivileged, or -1 when the child ended otherwise (a signal, an exit of its own).
inline int RunUnprivileged(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return CannotRunUnprivileged;
    if (child == 0) {
        if (geteuid() == 0) {
            const UserIds user = UnprivilegedUser();
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0 ||
                geteuid() == 0 || setuid(0) == 0)
                _exit(CannotRunUnprivileged);
        }
        const int result = body();
        _exit(result >= 0 && result < CannotRunUnprivileged ? result : CannotRunUnprivileged + 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code <= CannotRunUnprivileged ? code : -1;
}

} // namespace vorla::testing
