/*
 * Builds comparable names for display servers: the Wayland one asks the file system about the
 * socket, while the X11 one works on text alone, splitting it and rebuilding it in one form. Both
 * fall back to the given text behind their prefix.
 */
#include "loop/session_name.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace vorla::loop {
namespace {

bool AllDigits(const std::string& text) {
    // all_of accepts an empty range, so emptiness is refused separately.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "0340" -> "340"; "0" stays.
std::string Decimal(std::string digits) {
    // Works on text, so a number of any length cannot overflow; "000" gives "0".
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

} // namespace

std::string WaylandSessionName(const std::string& waylandDisplay, const std::string& runtimeDir) {
    const std::string socket = !waylandDisplay.empty() && waylandDisplay[0] == '/'
                                   ? waylandDisplay
                                   : runtimeDir + "/" + waylandDisplay;
    struct stat status {};
    // stat follows links, so a link to the socket gets the socket's name.
    if (stat(socket.c_str(), &status) == 0)
        return "wayland-" + std::to_string(static_cast<unsigned long long>(status.st_dev)) + "-" +
               std::to_string(static_cast<unsigned long long>(status.st_ino));
    return "wayland-" + waylandDisplay;
}

std::string X11SessionName(const std::string& display) {
    std::string rest = display;
    std::string protocol;
    // Only a slash before the last colon ends a protocol: "unix/:0340.01" leaves ":0340.01" and
    // ends as "x11-:340.1".
    if (const size_t slash = rest.find('/'); slash != std::string::npos && slash < rest.rfind(':')) {
        protocol = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
    }
    // The last colon, since a host may itself contain colons.
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return "x11-" + display;
    std::string host = rest.substr(0, colon);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string numbers = rest.substr(colon + 1);
    const size_t dot = numbers.find('.');
    const std::string number = numbers.substr(0, dot);
    // "340." yields an empty screen, which fails AllDigits and keeps the text.
    const std::string screen = dot == std::string::npos ? "0" : numbers.substr(dot + 1);
    if (!AllDigits(number) || !AllDigits(screen) ||
        (!protocol.empty() && protocol != "unix" && protocol != "tcp"))
        return "x11-" + display;
    // The local server's socket, however it is asked for.
    if (host == "unix" || (protocol == "unix" && host.empty())) host.clear();
    // Tested after the host is cleared, so "tcp/unix:0" also keeps its text.
    if (protocol == "tcp" && host.empty()) return "x11-" + display;
    return "x11-" + host + ":" + Decimal(number) + "." + Decimal(screen);
}

} // namespace vorla::loop
