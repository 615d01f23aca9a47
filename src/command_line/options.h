// The command lines of vorla and vorla-render: a table of options, each applied as it is met; the
// numbers they take; their one kind of error and its message forms; --help from the table and
// --version from the build; and the options that the settings table gives both programs.
#pragma once

#include "settings/settings_table.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorla::command_line {

// A command line that cannot be used. The message is one line; the program prints it after its name.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The message form for a value an option cannot use: `--fps "0" is not a number from 1 to 100`.
UsageError BadValue(std::string_view option, std::string_view value, std::string_view expected);

std::string Lower(std::string_view text);

// The whole text as a decimal number of type T: digits with a leading '-' where T is signed, nothing
// else (no '+', no spaces); nullopt when it is not one or lies outside T.
template <typename T> std::optional<T> ParseInteger(std::string_view text) {
    T value{};
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The number in text for option, from low to high, or the BadValue error saying so.
template <typename T> T RequireInteger(std::string_view option, std::string_view text, T low, T high) {
    const std::optional<T> value = ParseInteger<T>(text);
    if (!value || *value < low || *value > high)
        throw BadValue(option, text, "a number from " + std::to_string(low) + " to " + std::to_string(high));
    return *value;
}

// One option. Its spellings are matched exactly, but a one-letter spelling ("/s", "-p", "/p:") in
// either case. A spelling that ends in ':' carries its value joined ("/p:ID"); the others take the
// next argument when the option has a value.
struct Option {
    std::string names; // the spellings, separated by ", ": "/s, -s, --fullscreen"
    std::string value; // what follows the option in the help ("N", "FILE"); empty: it takes none
    std::string help;  // one line for --help; empty: not listed
    // Called with the value, or for an option that takes none with the spelling that was given.
    std::function<void(const std::string&)> apply;
};

// An option that takes a number from low to high into target, and sets *given when it is met.
template <typename T>
Option NumberOption(const std::string& name, const std::string& value, const std::string& help, T& target,
                    T low, T high, bool* given = nullptr) {
    return {name, value, help, [name, &target, low, high, given](const std::string& text) {
                target = RequireInteger<T>(name, text, low, high);
                if (given) *given = true;
            }};
}

struct OptionGroup {
    std::string title; // "Modes"
    std::vector<Option> options;
};

enum class Outcome { Run, Help, Version };

// Applies the option of each argument in turn, or throws UsageError. --help (-h, -?, /?) and
// --version end the reading, whatever follows them.
Outcome ParseOptions(const std::vector<std::string>& args, const std::vector<OptionGroup>& groups);

// usage: the first lines ("usage: vorla [MODE] [SETTINGS]\nWhat it is.\n"); then the groups and the
// help and version options; then epilogue.
std::string HelpText(std::string_view usage, const std::vector<OptionGroup>& groups,
                     std::string_view epilogue);
// "<program> <version of the build>\n".
std::string VersionText(std::string_view program);

// ---- the settings ----
// Options for the settings that have a flag: a number option for each (a named choice also by its
// name), and for an on/off setting the flag and its "--no-" form. set receives each value, within
// the setting's range.
std::vector<Option> SettingFlags(const std::function<void(SettingId, int32_t)>& set);
// Reads "Key=Value" (any key of the table in any case, any 32-bit decimal value) for option.
std::pair<SettingId, int32_t> ParseSettingAssignment(std::string_view option, std::string_view text);
// The setting a key names, in any case; null for none.
const SettingDescription* FindSetting(std::string_view key);
// A setting's value for a saver that runs from text (the page's address and storage): a decimal
// number as ParseSettingAssignment reads it, within the setting's range (a number beyond 32 bits, too,
// is out of range: the range's nearest end). Throws BadValue(key, text, ...) for text that is no
// decimal number ("0x10", "3.7", a digit of another script).
int32_t SettingValueWithin(const SettingDescription& setting, std::string_view text);
// The keys of the table, "NumPts, Density, ..., Shifted".
std::string SettingKeyList();

} // namespace vorla::command_line
