// vorla --add-to-xscreensaver: puts Vorla into the programs list of ~/.xscreensaver, which is what
// xscreensaver's daemon and its settings panel offer (a description in its config directory alone
// lists nothing).
#pragma once

#include <optional>
#include <string>

namespace vorla::host {

// The entry added: the panel's name for it and the command the daemon runs.
inline constexpr const char* XscreensaverEntry = "\"Kel Vorla\"  vorla --root";

// Whether the programs list in the text of an ~/.xscreensaver names vorla (enabled or not).
bool ListsVorla(const std::string& fileText);

// The file's text with the entry added as the list's second-to-last program (so the positions that
// "selected:" counts stay as they are for every other entry but the last); every other line is kept
// byte for byte. Without a programs list, one is appended, made of defaultPrograms (the programs
// resource of xscreensaver's app-defaults, "*programs:" and all, or empty) and the entry. nullopt
// when the list already names vorla.
std::optional<std::string> WithVorlaEntry(const std::string& fileText, const std::string& defaultPrograms);

// Adds the entry to the file at path (created when missing; written to a temporary file beside it
// and renamed into place; a symbolic link is followed). Returns the line to show the user; throws
// std::runtime_error with the file and the reason when it cannot be read or written.
std::string AddToXscreensaverList(const std::string& path, const std::string& defaultsPath);

} // namespace vorla::host
