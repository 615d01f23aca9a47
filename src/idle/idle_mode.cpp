/*
 * Picks the source of idle notifications for this session and runs the watcher on it, or writes
 * the autostart entry that does so at login. RunIdleMode takes the session lock first, then tries
 * GNOME, then either Wayland or X11 depending on WAYLAND_DISPLAY, and returns the result of
 * RunWatcher for the first one that connects. Each failed attempt leaves its reason, and these are
 * printed together when no source is found. RunIdleAutostart needs neither the lock nor a desktop:
 * it works from the environment and the path of the running program.
 */
#include "idle/idle_mode.h"

#include "host/dbus/idle_gnome.h"
#include "host/dbus/mate_session.h"
#include "host/x11/idle_x11.h"
#include "idle/autostart.h"
#include "idle/locker_process.h"
#include "idle/watcher.h"
#include "loop/session_name.h"
#include "loop/single_instance.h"

#ifdef VORLA_HAVE_WAYLAND_IDLE
#include "host/wayland/idle_wayland.h"
#endif

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace vorla::idle {
namespace {

// A variable set to an empty string counts as unset.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::vector<std::string> SaverArguments(const std::vector<std::string>& saverArgs) {
    std::vector<std::string> args{"-s"};
    args.insert(args.end(), saverArgs.begin(), saverArgs.end());
    return args;
}

} // namespace

int RunIdleMode(int seconds, const std::vector<std::string>& saverArgs, const std::string& session) {
    if (session.empty()) {
        std::fprintf(stderr, "vorla: --idle needs a desktop (neither WAYLAND_DISPLAY nor DISPLAY is set)\n");
        return 2;
    }
    std::string holder;
    // The lock comes before any desktop connection, so a second watcher stops here without
    // registering anything. holder carries two meanings: the reason when the lock is unavailable,
    // and the other process, possibly empty, when it is held elsewhere.
    switch (loop::HoldSessionLock("idle", session, &holder)) {
    case loop::SessionLock::Held:
        break;
    case loop::SessionLock::Unavailable:
        std::fprintf(stderr, "vorla: --idle cannot take its one-per-session lock: %s\n", holder.c_str());
        return 2;
    case loop::SessionLock::HeldByOther:
        std::fprintf(stderr,
                     "vorla: an idle watcher already runs in this session%s; stop it first (kill %s)\n",
                     holder.empty() ? "" : (" (process " + holder + ")").c_str(),
                     holder.empty() ? "it" : holder.c_str());
        return 2;
    }

    // Widened before multiplying: as a 32-bit int the product would overflow above 2147483
    // seconds.
    const Millis delay = static_cast<Millis>(seconds) * 1000;
    std::string reasons;
    auto note = [&reasons](const std::string& why) { reasons += (reasons.empty() ? "" : "; ") + why; };
    std::string why;
    // GNOME first, on Wayland and Xorg alike: its compositor tells of idleness on the session bus, and
    // its session manager of the programs that hold it off.
    if (std::unique_ptr<host::dbus::GnomeIdle> gnome = host::dbus::ConnectGnomeIdle(&why))
        return RunWatcher(*gnome, *gnome, delay, SaverArguments(saverArgs));
    note(why);
    if (IsSet("WAYLAND_DISPLAY")) {
        // X11's idle time under XWayland counts only the input to X clients: no fallback to it here.
#ifdef VORLA_HAVE_WAYLAND_IDLE
        if (std::unique_ptr<IdleDesktop> wayland = host::wayland::ConnectWaylandIdle(&why)) {
            // A locker is this session's when its display is the same socket (session names the
            // compositor's socket by its device and inode).
            WlrootsLockerState locker([&session](const std::string& display, const std::string& runtime) {
                return loop::WaylandSessionName(display, runtime) == session;
            });
            return RunWatcher(*wayland, locker, delay, SaverArguments(saverArgs));
        }
        note(why);
#else
        note("this build has no Wayland idle protocols");
#endif
    } else if (std::unique_ptr<IdleDesktop> x11 = host::x11::ConnectX11Idle(&why)) {
        // Under MATE its screen saver knows the inhibitors; elsewhere on X11 none can be seen.
        std::unique_ptr<SessionState> mate = host::dbus::ConnectMateSession();
        // RunWatcher receives a reference, so the fallback is a named local that lives until it
        // returns. The cast in the call gives both branches of the conditional the same type,
        // SessionState&.
        NoSessionState none;
        return RunWatcher(*x11, mate ? *mate : static_cast<SessionState&>(none), delay,
                          SaverArguments(saverArgs));
    } else {
        note(why);
    }
    std::fprintf(stderr, "vorla: --idle finds nothing here that tells of idleness (%s)\n", reasons.c_str());
    return 2;
}

int RunIdleAutostart(bool on, int seconds, const std::vector<std::string>& saverArgs) {
    const std::string path = AutostartPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (path.empty()) {
        std::fprintf(stderr,
                     "vorla: neither XDG_CONFIG_HOME nor HOME is set, so there is no autostart folder\n");
        return 2;
    }
    char program[PATH_MAX] = {};
    // readlink adds no terminating zero, so its returned length bounds the string built below. On
    // Linux the link gives the absolute path of the running binary, so the entry does not depend
    // on PATH or the working directory at login.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        std::fprintf(stderr, "vorla: cannot tell where this program lies (/proc/self/exe)\n");
        return 2;
    }
    try {
        const std::string entry = AutostartEntry(std::string(program, static_cast<size_t>(length)),
                                                 seconds > 0 ? seconds : DefaultIdleSeconds, saverArgs);
        std::printf("vorla: %s\n", SetAutostart(path, on, entry).c_str());
        return 0;
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "vorla: %s\n", failure.what());
        return 2;
    }
}

} // namespace vorla::idle
