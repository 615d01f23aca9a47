/*
 * Turns a compositor's idle notifications into the idle and active events that a poll loop
 * collects. Connect binds the globals, WatchIdle arms one notification object, and the listeners
 * of both protocols end in Idled and Resumed, which set flags in pending_. Those callbacks run
 * while libwayland dispatches its queue, so the loop calls PrepareWait, polls the returned
 * descriptor and passes its revents to Dispatch, which hands the flags out and clears them.
 */
#include "host/wayland/idle_wayland.h"

#include "ext-idle-notify-v1-client.h"
#include "kde-idle-client.h"

#include <cerrno>
#include <cstring>
#include <wayland-client.h>

namespace vorla::host::wayland {
namespace {

class WaylandIdle final : public idle::IdleDesktop {
  public:
    ~WaylandIdle() override {
        // The proxies go before the connection they send through. Members may still be null when
        // Connect stopped partway, hence the tests.
        DropWatch();
        if (ext_) ext_idle_notifier_v1_destroy(ext_);
        if (kde_) org_kde_kwin_idle_destroy(kde_);
        if (seat_) wl_seat_destroy(seat_);
        if (registry_) wl_registry_destroy(registry_);
        if (display_) wl_display_disconnect(display_);
    }

    bool Connect(std::string* why) {
        display_ = wl_display_connect(nullptr);
        if (!display_) {
            *why = "no Wayland compositor answers at $WAYLAND_DISPLAY";
            return false;
        }
        registry_ = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {&Global, [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &listener, this);
        // One round trip is enough: the registry's announcements arrive before the sync reply, so
        // Global has run for each of them when this returns.
        if (wl_display_roundtrip(display_) < 0) {
            *why = "the Wayland compositor closed the connection";
            return false;
        }
        if (!ext_ && !kde_) {
            *why = "the Wayland compositor offers no idle protocol (neither ext-idle-notify-v1 nor "
                   "org_kde_kwin_idle)";
            return false;
        }
        if (!seat_) {
            *why = "the Wayland compositor has no seat";
            return false;
        }
        return true;
    }

    std::string Name() const override {
        return ext_ ? "the Wayland compositor's ext-idle-notify-v1"
                    : "the Wayland compositor's org_kde_kwin_idle";
    }

    void WatchIdle(idle::Millis span) override {
        DropWatch();
        idleWanted_ = true;
        const uint32_t ms = static_cast<uint32_t>(span);
        if (ext_) {
            // The listener tables here are static because libwayland keeps the pointer and does
            // not copy the table.
            extWatch_ = ext_idle_notifier_v1_get_idle_notification(ext_, ms, seat_);
            static const ext_idle_notification_v1_listener listener = {
                [](void* self, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(self)->Idled(); },
                [](void* self, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(self)->Resumed(); }};
            ext_idle_notification_v1_add_listener(extWatch_, &listener, this);
        } else {
            kdeWatch_ = org_kde_kwin_idle_get_idle_timeout(kde_, seat_, ms);
            static const org_kde_kwin_idle_timeout_listener listener = {
                [](void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(self)->Idled(); },
                [](void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(self)->Resumed(); }};
            org_kde_kwin_idle_timeout_add_listener(kdeWatch_, &listener, this);
        }
    }

    // The watch's own "resumed" follows its "idled" at the next input; one that came already (in the
    // batch that brought "idled") is reported at once.
    void WatchActive() override {
        // In the second case Resumed ran while activeWanted_ was still false and queued nothing,
        // so the event is set here.
        if (userIdle_)
            activeWanted_ = true;
        else
            pending_.active = true;
    }

    // WatchActive can queue an event with no socket traffic to wake a poll, so this is worth
    // asking before blocking.
    bool Pending() const override { return pending_.idle || pending_.active; }

    // wl_display_prepare_read fails while undispatched events are queued, so they are dispatched
    // until it succeeds, which may already fill pending_. Success announces a read that must be
    // either performed or cancelled; reading_ records that for Dispatch. The flush sends buffered
    // requests such as a new watch, which the compositor would otherwise not see before the wait.
    pollfd PrepareWait() override {
        while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
        reading_ = true;
        wl_display_flush(display_);
        return {wl_display_get_fd(display_), POLLIN, 0};
    }

    bool Dispatch(idle::Millis, short revents, idle::IdleEvents& events, std::string& why) override {
        if (reading_) {
            reading_ = false;
            if (revents & POLLIN) {
                if (wl_display_read_events(display_) < 0) return Lost(why);
            } else {
                // With nothing to read, the announced read still has to be withdrawn, or a later
                // wl_display_read_events in another thread could wait for it forever.
                wl_display_cancel_read(display_);
            }
        }
        // Reading only queues events; the listeners run here. A hangup that comes with POLLIN is
        // not by itself taken as the end, so that remaining data is read first.
        if (wl_display_dispatch_pending(display_) < 0 ||
            (revents & (POLLERR | POLLHUP) && !(revents & POLLIN)))
            return Lost(why);
        events = pending_;
        pending_ = {};
        return true;
    }

  private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<WaylandIdle*>(data);
        // The first seat announced is kept and later ones are skipped.
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_)
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            self->ext_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
            self->kde_ = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }

    // idleWanted_ makes the request one-shot: later idle spells of the same watch change only
    // userIdle_.
    void Idled() {
        userIdle_ = true;
        if (idleWanted_) pending_.idle = true;
        idleWanted_ = false;
    }
    void Resumed() {
        userIdle_ = false;
        if (activeWanted_) pending_.active = true;
        activeWanted_ = false;
    }

    // A destroyed watch can send no "resumed", so the state that waits for one is reset here.
    void DropWatch() {
        if (extWatch_) ext_idle_notification_v1_destroy(extWatch_);
        if (kdeWatch_) org_kde_kwin_idle_timeout_release(kdeWatch_);
        extWatch_ = nullptr;
        kdeWatch_ = nullptr;
        activeWanted_ = false;
        userIdle_ = false;
    }

    bool Lost(std::string& why) {
        const int error = wl_display_get_error(display_);
        why = "the Wayland compositor closed the connection" +
              (error ? " (" + std::string(std::strerror(error)) + ")" : std::string());
        return false;
    }

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* ext_ = nullptr;
    org_kde_kwin_idle* kde_ = nullptr;
    ext_idle_notification_v1* extWatch_ = nullptr;
    org_kde_kwin_idle_timeout* kdeWatch_ = nullptr;
    bool idleWanted_ = false;
    bool activeWanted_ = false;
    bool userIdle_ = false; // the watch said "idled" and no "resumed" since
    bool reading_ = false;
    idle::IdleEvents pending_;
};

} // namespace

std::unique_ptr<idle::IdleDesktop> ConnectWaylandIdle(std::string* why) {
    auto desktop = std::make_unique<WaylandIdle>();
    if (!desktop->Connect(why)) return nullptr;
    return desktop;
}

} // namespace vorla::host::wayland
