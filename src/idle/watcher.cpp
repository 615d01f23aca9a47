/*
 * Runs one poll loop over the desktop's descriptor and a signalfd, and passes what arrives to the
 * IdleWatch, which is given the SaverChild to start. A turn handles a due tick first, and
 * otherwise waits, dispatches the desktop's events and then reads the signals. The watch's state
 * is taken before each call so that a change can be logged. A failed wait or a lost connection
 * returns 2, while an end signal ends the process from inside the loop.
 */
#include "idle/watcher.h"

#include "idle/saver_child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

namespace vorla::idle {
namespace {

constexpr int SaverGraceMs = 3000; // a saver that ignores SIGTERM this long is killed

// Null for Armed and Running: their messages need the previous state or the process id, which the
// caller has.
const char* StateNews(WatchState state) {
    switch (state) {
    case WatchState::Inhibited:
        return "idle, but a program inhibits idleness; the saver waits until it ends";
    case WatchState::Settling:
        return "the inhibitor ended; the saver starts after the delay of idleness from now";
    case WatchState::Waiting:
        return "idle, but the session is locked or the saver could not start; watching again after input";
    case WatchState::Armed:
    case WatchState::Running:
        break;
    }
    return nullptr;
}

// The signal was read from a signalfd while blocked, so its default action has not happened yet.
// Restoring the default, unblocking and raising make the parent see a death by that signal. The
// exit code is the fallback, 143 for SIGTERM (15).
[[noreturn]] void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace

Millis MonotonicMillis() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250000000 ns give 5250. The monotonic clock does not jump when the wall clock is
    // set.
    return static_cast<Millis>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int RunWatcher(IdleDesktop& desktop, SessionState& session, Millis delay,
               std::vector<std::string> saverArgs) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&signals, signal);
    // Blocking comes before the signalfd and before any saver starts: an unblocked signal would
    // take its usual action instead of waiting to be read.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    // Non-blocking, so the read loop below stops when the queue is empty; close-on-exec keeps the
    // descriptor out of the saver.
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0) {
        std::fprintf(stderr, "vorla: cannot watch for signals: %s\n", std::strerror(errno));
        return 2;
    }

    SaverChild saver(std::move(saverArgs));
    IdleWatch watch(delay, desktop, session, saver);
    std::fprintf(stderr, "vorla: starting the saver after %lld s of idleness (through %s)\n",
                 static_cast<long long>(delay / 1000), desktop.Name().c_str());
    // Says what a call changed, for the log of a long-running process.
    auto told = [&watch, &saver, delay](WatchState before) {
        // A change from Running to Armed prints nothing here, since the line about the saver's end
        // already says that the watch goes on.
        const WatchState after = watch.State();
        if (after == before) return;
        if (after == WatchState::Running)
            std::fprintf(stderr, "vorla: idle for %lld s; the saver runs (process %d)\n",
                         static_cast<long long>(delay / 1000), static_cast<int>(saver.Pid()));
        else if (const char* news = StateNews(after))
            std::fprintf(stderr, "vorla: %s\n", news);
        else if (after == WatchState::Armed && before != WatchState::Running)
            std::fprintf(stderr, "vorla: input; watching for idleness again\n");
    };
    watch.Begin(MonotonicMillis());

    for (;;) {
        Millis now = MonotonicMillis();
        const std::optional<Millis> tick = watch.NextTick();
        if (tick && *tick <= now) {
            const WatchState before = watch.State();
            watch.Tick(now);
            told(before);
            // The tick may have changed the state and set another one, so NextTick is asked again
            // before any wait.
            continue;
        }
        // PrepareWait handles what has already arrived, so it must run before NextCheck and
        // Pending are asked.
        pollfd waits[2] = {desktop.PrepareWait(), {signalFd, POLLIN, 0}};
        std::optional<Millis> wake = tick;
        if (const std::optional<Millis> check = desktop.NextCheck(now); check && (!wake || *check < *wake))
            wake = check;
        // With nothing to wake for, the wait has no limit (-1). A wake 90 s away waits 60000 ms,
        // and the next turn waits for the rest; the cap also keeps the value within an int.
        const int timeout = desktop.Pending() ? 0
                            : !wake           ? -1
                            : *wake <= now    ? 0
                                              : static_cast<int>(std::min<Millis>(*wake - now, 60000));
        if (poll(waits, 2, timeout) < 0 && errno != EINTR) {
            std::fprintf(stderr, "vorla: the idle watch's wait failed: %s\n", std::strerror(errno));
            saver.Stop(SIGTERM, SaverGraceMs);
            return 2;
        }
        // The wait may have lasted long, so the time is read again before events are stamped with
        // it.
        now = MonotonicMillis();
        IdleEvents events;
        std::string why;
        if (!desktop.Dispatch(now, waits[0].revents, events, why)) {
            std::fprintf(stderr, "vorla: %s; the idle watch ends\n", why.c_str());
            saver.Stop(SIGTERM, SaverGraceMs);
            return 2;
        }
        // Idle goes before active: when one Dispatch reports both, the input has the last word.
        if (events.idle) {
            const WatchState before = watch.State();
            watch.Idle(now);
            told(before);
        }
        if (events.active) {
            const WatchState before = watch.State();
            watch.Active(now);
            told(before);
        }
        if (waits[1].revents & POLLIN) {
            signalfd_siginfo info{};
            while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                const int signal = static_cast<int>(info.ssi_signo);
                if (signal == SIGCHLD) continue;
                // Kept for the message, because Stop sets the saver's pid to 0.
                const pid_t pid = saver.Pid();
                saver.Stop(SIGTERM, SaverGraceMs);
                std::fprintf(
                    stderr, "vorla: %s; the idle watch ends%s\n", strsignal(signal),
                    pid > 0 ? (" and so does the saver (process " + std::to_string(pid) + ")").c_str() : "");
                EndBySignal(signal);
            }
            const pid_t pid = saver.Pid();
            // SIGCHLD only hints at an end, as it also comes when a child is stopped. Reap
            // decides, and gives nullopt if the saver still runs.
            if (const std::optional<int> status = saver.Reap()) {
                std::fprintf(stderr,
                             "vorla: the saver (process %d) ended with %s; watching for idleness again\n",
                             static_cast<int>(pid), DescribeWaitStatus(*status).c_str());
                const WatchState before = watch.State();
                watch.SaverEnded(MonotonicMillis());
                told(before);
            }
        }
    }
}

} // namespace vorla::idle
