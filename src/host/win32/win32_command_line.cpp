#include "host/win32/win32_command_line.h"

namespace vorla::host::win32 {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A window handle in decimal, as the whole remaining text; false for anything else or an overflow.
bool ParseHandle(std::string_view text, uint64_t* value) {
    if (text.empty()) return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        unsigned digit = static_cast<unsigned>(c - '0');
        if (result > (UINT64_MAX - digit) / 10) return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

// What follows the mode letter of /p and /c: a ':' or blanks, then the handle.
bool ParseHandleArgument(std::string_view rest, uint64_t* value) {
    if (!rest.empty() && rest.front() == ':')
        rest.remove_prefix(1);
    else if (rest.empty() || !IsSpace(rest.front()))
        return false;
    return ParseHandle(Trim(rest), value);
}

} // namespace

CommandLine ParseCommandLine(std::string_view text) {
    CommandLine result;
    text = Trim(text);
    if (text.empty()) {
        result.mode = SaverMode::Configure;
        return result;
    }
    if (text.size() < 2 || (text[0] != '/' && text[0] != '-')) return result;
    const char letter = static_cast<char>(text[1] | 0x20); // lower case for letters
    const std::string_view rest = text.substr(2);
    switch (letter) {
    case 's':
        if (Trim(rest).empty()) result.mode = SaverMode::FullScreen;
        break;
    case 'a':
        // Older systems pass the parent window of the password dialog; there is nothing to change.
        result.mode = SaverMode::ChangePassword;
        break;
    case 'p':
        if (ParseHandleArgument(rest, &result.window)) {
            result.mode = SaverMode::Preview;
            result.hasWindow = true;
        }
        break;
    case 'c':
        if (Trim(rest).empty()) {
            result.mode = SaverMode::Configure;
        } else if (ParseHandleArgument(rest, &result.window)) {
            result.mode = SaverMode::Configure;
            result.hasWindow = true;
        }
        break;
    default:
        break;
    }
    return result;
}

} // namespace vorla::host::win32
