/*
 * Puts a handler in front of SDL's, keeps the signal that arrived and, after the teardown, raises
 * it again with its default action.
 */
#include "host/sdl/termination_signal.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>

namespace vorla::host {
namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t SignalCount = sizeof Signals / sizeof Signals[0];
struct sigaction Previous[SignalCount];
volatile std::sig_atomic_t Received = 0;

void Note(int signal) {
    // The first signal decides how the process ends; a second one only asks for the quit again.
    if (Received == 0) Received = signal;
    size_t i = 0;
    while (i + 1 < SignalCount && Signals[i] != signal) ++i;
    const struct sigaction& previous = Previous[i];
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
        !(previous.sa_flags & SA_SIGINFO)) {
        previous.sa_handler(signal); // SDL's: its quit event ends the loop
        return;
    }
    // No handler of SDL's (SIGHUP, or SDL_NO_SIGNAL_HANDLERS set): its quit event, as SDL's sends it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

} // namespace

void CatchTerminationSignals() {
    for (size_t i = 0; i < SignalCount; ++i) {
        // Previous is filled before Note is installed, since Note may run and read it at once.
        if (sigaction(Signals[i], nullptr, &Previous[i]) != 0 || Previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction mine {};
        mine.sa_handler = Note;
        sigemptyset(&mine.sa_mask);
        sigaction(Signals[i], &mine, nullptr);
    }
}

int TerminationSignal() {
    return Received;
}

void EndByTerminationSignal() {
    const int signal = Received;
    if (signal == 0) return;
    std::fflush(nullptr);
    // Without the default action back in place, raise would only run Note again and the process
    // would go on.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace vorla::host
