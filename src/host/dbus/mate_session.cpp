/*
 * Answers the idle watcher's two questions with a fresh call to MATE's screen saver each time,
 * keeping no state but the connection. A call that fails counts as "no", so a missing answer does
 * not hold idleness off.
 */
#include "host/dbus/mate_session.h"

#include "host/dbus/session_bus.h"

#include <string>

namespace vorla::host::dbus {
namespace {

constexpr const char* Service = "org.mate.ScreenSaver";
constexpr const char* Path = "/org/mate/ScreenSaver";

class MateSession final : public idle::SessionState {
  public:
    bool Connect() {
        std::string why;
        return bus_.Open(&why) && bus_.HasOwner(Service);
    }

    bool Inhibited() override {
        sd_bus_message* reply = nullptr;
        bool any = false;
        if (sd_bus_call_method(bus_.Bus(), Service, Path, Service, "GetInhibitors", nullptr, &reply, "") >=
                0 &&
            sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "s") >= 0) {
            const char* inhibitor = nullptr;
            // One read is enough: it returns a positive number for a first string and 0 at the end
            // of an empty array.
            any = sd_bus_message_read(reply, "s", &inhibitor) > 0;
        }
        sd_bus_message_unref(reply);
        return any;
    }

    bool Locked() override { return bus_.AskBool(Service, Path, Service, "GetActive", nullptr, 0, false); }

  private:
    SessionBus bus_;
};

} // namespace

std::unique_ptr<idle::SessionState> ConnectMateSession() {
    auto session = std::make_unique<MateSession>();
    if (!session->Connect()) return nullptr;
    return session;
}

} // namespace vorla::host::dbus
