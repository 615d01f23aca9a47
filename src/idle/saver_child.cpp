/*
 * Spawns this program again as a child and tracks it by pid_ until its wait status is collected.
 * Start sets pid_; Reap and Stop put it back to 0 once the child is collected, and both return at
 * once while it is 0.
 */
#include "idle/saver_child.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace vorla::idle {

SaverChild::SaverChild(std::vector<std::string> args) : args_(std::move(args)) {}

bool SaverChild::Start() {
    std::vector<char*> argv;
    std::string name = "vorla";
    argv.push_back(name.data());
    for (std::string& arg : args_) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    // Blocked and ignored signals survive an exec. With the watcher's mask inherited, SIGTERM
    // would stay pending in the saver and Stop would have to wait for its SIGKILL.
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, "/proc/self/exe", nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0) {
        std::fprintf(stderr, "vorla: cannot start the saver (/proc/self/exe -s): %s\n", std::strerror(error));
        return false;
    }
    pid_ = pid;
    return true;
}

std::optional<int> SaverChild::Reap() {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    // WNOHANG makes waitpid return 0 while the child still runs.
    if (got != pid_) return std::nullopt;
    pid_ = 0;
    return status;
}

void SaverChild::Stop(int signal, int graceMs) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    // A graceMs of 3000 allows 300 checks about 10 ms apart; 0 goes straight to SIGKILL.
    for (int waited = 0; waited < graceMs; waited += 10) {
        if (Reap()) return;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(pid_, SIGKILL);
    int status = 0;
    // Collects the killed child so that no zombie stays; an interrupted wait is repeated.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
}

std::string DescribeWaitStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

} // namespace vorla::idle
