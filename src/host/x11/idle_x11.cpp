#include "host/x11/idle_x11.h"

#include "host/x11/lost_connection.h"
#include "host/x11/x_errors.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <algorithm>

namespace vorla::host::x11 {
namespace {

// How often the server is asked while input is awaited.
constexpr idle::Millis ActivityPoll = 250;

class X11Idle final : public idle::IdleDesktop {
  public:
    ~X11Idle() override {
        if (info_) XFree(info_);
        if (display_) XCloseDisplay(display_);
    }

    bool Connect(std::string* why) {
        InstallXErrorHandler();
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            *why = "cannot open the X display";
            return false;
        }
        int event = 0, error = 0;
        if (!XScreenSaverQueryExtension(display_, &event, &error) || !(info_ = XScreenSaverAllocInfo())) {
            *why = "the X server has no MIT-SCREEN-SAVER extension";
            return false;
        }
        // A server that goes away ends the watcher with its line and exit 2; the saver it started
        // loses the same server and ends as well.
        EndProcessOnLostXConnection();
        return true;
    }

    std::string Name() const override { return "the X server's MIT-SCREEN-SAVER idle time"; }

    void WatchIdle(idle::Millis span) override {
        span_ = span;
        armed_ = idle::MonotonicMillis();
        idleWanted_ = true;
        nextCheck_ = armed_; // the first answer says how long to wait
    }

    // The watch asks for input only once the user has been idle for the span: an idle time shorter
    // than that at the first answer is input already.
    void WatchActive() override {
        activeWanted_ = true;
        lastIdle_ = span_;
        nextCheck_ = idle::MonotonicMillis();
    }

    bool Pending() const override { return false; } // the server is asked in Dispatch alone

    pollfd PrepareWait() override {
        XFlush(display_);
        return {ConnectionNumber(display_), POLLIN, 0};
    }

    std::optional<idle::Millis> NextCheck(idle::Millis) const override {
        if (!idleWanted_ && !activeWanted_) return std::nullopt;
        return nextCheck_;
    }

    bool Dispatch(idle::Millis now, short, idle::IdleEvents& events, std::string& why) override {
        // Nothing is asked of the server's events; reading them is how a closed connection is seen,
        // and the lost-connection handler ends the process with its one line.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
        if ((!idleWanted_ && !activeWanted_) || now < nextCheck_) return true;
        if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) {
            why = "the X server stopped answering MIT-SCREEN-SAVER";
            return false;
        }
        const idle::Millis idleFor = static_cast<idle::Millis>(info_->idle);
        nextCheck_ = now + ActivityPoll;
        if (activeWanted_) {
            if (idleFor < lastIdle_) {
                events.active = true;
                activeWanted_ = false;
            }
            lastIdle_ = idleFor;
        }
        if (idleWanted_) {
            // Idle for the span, and the span past since the watch was given.
            const idle::Millis left = std::max(span_ - idleFor, armed_ + span_ - now);
            if (left <= 0) {
                events.idle = true;
                idleWanted_ = false;
            } else if (!activeWanted_) {
                nextCheck_ = now + left;
            }
        }
        return true;
    }

  private:
    Display* display_ = nullptr;
    XScreenSaverInfo* info_ = nullptr;
    idle::Millis span_ = 0;
    idle::Millis armed_ = 0;
    idle::Millis nextCheck_ = 0;
    idle::Millis lastIdle_ = 0; // the idle time at the last answer, while input is awaited
    bool idleWanted_ = false;
    bool activeWanted_ = false;
};

} // namespace

std::unique_ptr<idle::IdleDesktop> ConnectX11Idle(std::string* why) {
    auto desktop = std::make_unique<X11Idle>();
    if (!desktop->Connect(why)) return nullptr;
    return desktop;
}

} // namespace vorla::host::x11
