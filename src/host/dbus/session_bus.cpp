/*
 * Wraps one sd-bus connection and blocking calls that reduce each reply to a plain bool. Open must
 * succeed before the other calls; failures after that become false or the caller's fallback, not
 * an error to handle.
 */
#include "host/dbus/session_bus.h"

#include <cstring>

namespace vorla::host::dbus {

SessionBus::~SessionBus() {
    if (bus_) sd_bus_flush_close_unref(bus_);
}

bool SessionBus::Open(std::string* why) {
    const int result = sd_bus_open_user(&bus_);
    if (result < 0) {
        // Null tells the destructor that there is nothing to flush or close.
        bus_ = nullptr;
        *why = std::string("cannot reach the D-Bus session bus (") + std::strerror(-result) + ")";
        return false;
    }
    return true;
}

bool SessionBus::HasOwner(const char* name) const {
    sd_bus_message* reply = nullptr;
    // sd-bus writes a D-Bus boolean as an int, so a C++ bool would be too small here.
    int owned = 0;
    const int result = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s", name);
    if (result < 0 || sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
    sd_bus_message_unref(reply);
    return owned != 0;
}

bool SessionBus::AskBool(const char* service, const char* path, const char* interface, const char* method,
                         const char* signature, uint32_t argument, bool fallback) const {
    // A call to a name nobody owns would have the bus start its service, if it has one to start.
    if (!HasOwner(service)) return fallback;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int result =
        signature
            ? sd_bus_call_method(bus_, service, path, interface, method, &error, &reply, signature, argument)
            : sd_bus_call_method(bus_, service, path, interface, method, &error, &reply, "");
    int answer = fallback ? 1 : 0;
    // The fallback is set again because the call may succeed and its reply still not hold a
    // boolean.
    if (result < 0 || sd_bus_message_read(reply, "b", &answer) < 0) answer = fallback ? 1 : 0;
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return answer != 0;
}

} // namespace vorla::host::dbus
