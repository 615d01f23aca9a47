#include "loop/session_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vorla::loop {
namespace {

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t Ended = 0;
volatile std::sig_atomic_t StatsAsked = 0;
volatile std::sig_atomic_t Continued = 0;
int WakeRead = -1;
int WakeWrite = -1;

// Async-signal-safe: a flag and one byte on the self-pipe (a full pipe already wakes the wait).
void Wake() {
    const int saved = errno;
    const char byte = 0;
    if (write(WakeWrite, &byte, 1) < 0) {
        // full (EAGAIN): the wait wakes all the same
    }
    errno = saved;
}

void NoteEnd(int signal) {
    if (Ended == 0) Ended = signal;
    Wake();
}
void NoteStats(int) {
    StatsAsked = 1;
    Wake();
}
void NoteContinued(int) {
    Continued = 1;
    Wake();
}

// The end signals are blocked while any handler runs, so the first one noted is the one kept.
void Catch(int signal, void (*handler)(int)) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
    struct sigaction mine {};
    mine.sa_handler = handler; // no SA_RESTART: a blocking call returns at once
    sigemptyset(&mine.sa_mask);
    for (const int s : EndSignals) sigaddset(&mine.sa_mask, s);
    sigaddset(&mine.sa_mask, SIGUSR1);
    sigaddset(&mine.sa_mask, SIGCONT);
    sigaction(signal, &mine, nullptr);
}

} // namespace

void CatchSessionSignals(bool withStats) {
    if (WakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            WakeRead = fds[0];
            WakeWrite = fds[1];
        }
        for (const int s : EndSignals) Catch(s, NoteEnd);
        Catch(SIGCONT, NoteContinued);
    }
    if (withStats) Catch(SIGUSR1, NoteStats);
}

int SignalWakeFd() {
    return WakeRead;
}

void DrainSignalWakes() {
    if (WakeRead < 0) return;
    char bytes[64];
    while (read(WakeRead, bytes, sizeof bytes) > 0) {
    }
}

int EndSignal() {
    return Ended;
}

bool TakeStatsRequest() {
    if (!StatsAsked) return false;
    StatsAsked = 0;
    return true;
}

bool TakeContinued() {
    if (!Continued) return false;
    Continued = 0;
    return true;
}

void EndByEndSignal() {
    const int signal = Ended;
    if (signal == 0) return;
    std::fflush(nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal); // not reached: the default action of an end signal ends the process
}

} // namespace vorla::loop
