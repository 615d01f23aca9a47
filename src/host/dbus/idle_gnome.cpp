/*
 * Turns the IdleMonitor's WatchFired signals into idle and active events for the watcher's poll
 * loop. WatchIdle and WatchActive register watches and keep their ids; Fired, run from inside
 * sd_bus_process, compares a signal's id with them and sets flags in pending_. Those flags stay
 * until Dispatch hands them over and clears them, and Pending reports the ones already waiting.
 * WatchIdle comes first, because WatchActive measures the idle time against the span it stored.
 */
#include "host/dbus/idle_gnome.h"

#include "host/dbus/session_bus.h"

#include <cstdint>
#include <cstring>

namespace vorla::host::dbus {
namespace {

constexpr const char* Monitor = "org.gnome.Mutter.IdleMonitor";
constexpr const char* MonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr uint32_t InhibitIdle = 8; // GsmInhibitorFlag's "idle"

class MutterIdle final : public GnomeIdle {
  public:
    ~MutterIdle() override {
        // This body runs before bus_ is destroyed, so the match is dropped while the connection
        // still exists, and Fired cannot be called with a pointer to a dead object.
        if (slot_) sd_bus_slot_unref(slot_);
    }

    bool Connect(std::string* why) {
        if (!bus_.Open(why)) {
            *why = "no GNOME IdleMonitor: " + *why;
            return false;
        }
        if (!bus_.HasOwner(Monitor)) {
            *why = "no org.gnome.Mutter.IdleMonitor on the session bus";
            return false;
        }
        // WatchFired goes to the watch's owner alone; the match routes it here.
        if (sd_bus_match_signal(bus_.Bus(), &slot_, nullptr, MonitorPath, Monitor, "WatchFired", &Fired,
                                this) < 0) {
            *why = "cannot subscribe to the IdleMonitor's WatchFired";
            return false;
        }
        return true;
    }

    std::string Name() const override { return "GNOME's org.gnome.Mutter.IdleMonitor"; }

    void WatchIdle(idle::Millis span) override {
        span_ = span;
        // Fired knows one idle id at a time, so the old watch goes before its id is overwritten.
        Remove(idleWatch_);
        idleWatch_ = Add("AddIdleWatch", static_cast<uint64_t>(span));
    }

    // The watch asks for input only once the user has been idle for the span: an idle time shorter
    // than that is input that came before the user-active watch did.
    void WatchActive() override {
        if (activeWatch_ == 0) activeWatch_ = Add("AddUserActiveWatch", 0);
        // With a span of 60000 and an idle time of 200, the user came back before the watch was
        // set: the event is reported at once and the watch dropped, so that the same input is not
        // reported twice. When the idle time cannot be read, IdleTime's UINT64_MAX is never below
        // the span and the watch stays.
        if (IdleTime() < static_cast<uint64_t>(span_)) {
            Remove(activeWatch_);
            pending_.active = true;
        }
    }

    bool Inhibited() override {
        return bus_.AskBool("org.gnome.SessionManager", "/org/gnome/SessionManager",
                            "org.gnome.SessionManager", "IsInhibited", "u", InhibitIdle, false);
    }

    bool Locked() override {
        return bus_.AskBool("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                            "GetActive", nullptr, 0, false);
    }

    bool Pending() const override { return pending_.idle || pending_.active; }

    pollfd PrepareWait() override {
        // A blocking call such as Add's may read signals while it waits for its reply, and sd-bus
        // queues them. The descriptor would not become readable for these, so the queue is emptied
        // before the caller polls.
        while (sd_bus_process(bus_.Bus(), nullptr) > 0) {
        }
        return {sd_bus_get_fd(bus_.Bus()), static_cast<short>(sd_bus_get_events(bus_.Bus())), 0};
    }

    bool Dispatch(idle::Millis, short, idle::IdleEvents& events, std::string& why) override {
        int result = 0;
        while ((result = sd_bus_process(bus_.Bus(), nullptr)) > 0) {
        }
        // lost_ covers a compositor that left while the bus itself stayed up; sd_bus_process
        // reports no error then.
        if (result < 0 || lost_) {
            why = "the session bus closed the connection";
            return false;
        }
        events = pending_;
        pending_ = {};
        return true;
    }

  private:
    static int Fired(sd_bus_message* message, void* data, sd_bus_error*) {
        auto* self = static_cast<MutterIdle*>(data);
        uint32_t id = 0;
        if (sd_bus_message_read(message, "u", &id) < 0) return 0;
        // Zero stands for "no watch" in both id fields, so a signal carrying 0 must not match an
        // unset one.
        if (id != 0 && id == self->idleWatch_) self->pending_.idle = true;
        if (id != 0 && id == self->activeWatch_) {
            self->pending_.active = true;
            self->activeWatch_ = 0; // a user-active watch fires once and is gone
        }
        return 0;
    }

    uint32_t Add(const char* method, uint64_t ms) {
        sd_bus_message* reply = nullptr;
        // The arguments are variadic: "t" takes exactly 64 bits from the list, which is why ms is
        // a uint64_t, and the empty signature takes none.
        const int result =
            std::strcmp(method, "AddIdleWatch") == 0
                ? sd_bus_call_method(bus_.Bus(), Monitor, MonitorPath, Monitor, method, nullptr, &reply, "t",
                                     ms)
                : sd_bus_call_method(bus_.Bus(), Monitor, MonitorPath, Monitor, method, nullptr, &reply, "");
        uint32_t id = 0;
        if (result < 0 || sd_bus_message_read(reply, "u", &id) < 0) {
            id = 0;
            lost_ = lost_ || !bus_.HasOwner(Monitor); // the compositor went away
        }
        sd_bus_message_unref(reply);
        return id;
    }

    // The compositor's idle time in milliseconds; the largest number when it cannot be asked.
    uint64_t IdleTime() {
        sd_bus_message* reply = nullptr;
        uint64_t ms = UINT64_MAX;
        if (sd_bus_call_method(bus_.Bus(), Monitor, MonitorPath, Monitor, "GetIdletime", nullptr, &reply,
                               "") < 0 ||
            sd_bus_message_read(reply, "t", &ms) < 0)
            ms = UINT64_MAX;
        sd_bus_message_unref(reply);
        return ms;
    }

    void Remove(uint32_t& id) {
        // The id is cleared even if the call fails, so a late signal from the old watch no longer
        // matches.
        if (id != 0)
            sd_bus_call_method(bus_.Bus(), Monitor, MonitorPath, Monitor, "RemoveWatch", nullptr, nullptr,
                               "u", id);
        id = 0;
    }

    SessionBus bus_;
    sd_bus_slot* slot_ = nullptr;
    idle::Millis span_ = 0; // of the last idle watch
    uint32_t idleWatch_ = 0;
    uint32_t activeWatch_ = 0;
    bool lost_ = false;
    idle::IdleEvents pending_;
};

} // namespace

std::unique_ptr<GnomeIdle> ConnectGnomeIdle(std::string* why) {
    auto desktop = std::make_unique<MutterIdle>();
    if (!desktop->Connect(why)) return nullptr;
    return desktop;
}

} // namespace vorla::host::dbus
