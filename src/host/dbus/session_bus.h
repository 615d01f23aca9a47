// The user's D-Bus session bus through sd-bus: a connection, and the few calls the idle watcher
// makes on it (a name's owner; a method that answers one boolean).
#pragma once

#include <string>
#include <systemd/sd-bus.h>

namespace vorla::host::dbus {

class SessionBus {
  public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Opens the session bus ($DBUS_SESSION_BUS_ADDRESS); false with *why set when it cannot.
    bool Open(std::string* why);
    sd_bus* Bus() const { return bus_; }
    // Whether some program owns name on the bus now.
    bool HasOwner(const char* name) const;
    // The boolean a method answers: signature (nullptr: no arguments) and one uint32 argument;
    // fallback when the call fails (no such service, an error).
    bool AskBool(const char* service, const char* path, const char* interface, const char* method,
                 const char* signature, uint32_t argument, bool fallback) const;

  private:
    sd_bus* bus_ = nullptr;
};

} // namespace vorla::host::dbus
