// vorla --add-to-xscreensaver: puts Vorla into the programs list of ~/.xscreensaver, which is what
// xscreensaver's daemon and its settings panel offer (a description in its config directory alone
// lists nothing); vorla --remove-from-xscreensaver takes it out again.
#pragma once

#include "host/xscreensaver/hack_entry.h"

#include <optional>
#include <string>
#include <vector>

namespace vorla::host::xscreensaver {

// The entry added: the panel's name for it and the command the daemon runs.
inline const std::string XscreensaverEntry = std::string("\"") + HackName + "\"  vorla " + HackArguments;

// Whether the programs list in the text of an ~/.xscreensaver names vorla (enabled or not).
bool ListsVorla(const std::string& fileText);

// The programs of that list in the order the daemon counts them for "selected:" (blank entries
// skipped), each as its program's file name ("maze", "vorla").
std::vector<std::string> ProgramsListed(const std::string& fileText);

// The file's text with the entry added after the last program of the list the daemon reads (the
// last "programs:" resource, read with the daemon's continuation and escape rules), so that every
// position "selected:" counts names the same program as before; only the line holding the end of
// the last entry changes, every other line is kept byte for byte. Without a programs list, one is
// appended, made of defaultPrograms (the programs resource of xscreensaver's app-defaults,
// "*programs:" and all, or empty) and the entry. nullopt when the list already names vorla.
std::optional<std::string> WithVorlaEntry(const std::string& fileText, const std::string& defaultPrograms);

// The file's text without the entries of the list the daemon reads that name vorla (enabled or
// not), each with the line the add gave it, so that an add and then a remove leave the text as it
// was; "selected:" is lowered by the entries taken out before the one it names, so it names the
// same program. nullopt when that list names no vorla.
std::optional<std::string> WithoutVorlaEntries(const std::string& fileText);

// Adds the entry to the file at path (created when missing; written to a temporary file beside it
// and renamed into place; a symbolic link is followed; the owner and group are kept, and a new
// file made by root belongs to its directory's owner). Returns the line to show the user; throws
// std::runtime_error with the file and the reason when it cannot be read or written.
// Run as root (sudo keeping HOME) for a home of another user, a link in path's place and a file that
// user does not own are refused, and the file is read and written with that user's rights alone.
std::string AddToXscreensaverList(const std::string& path, const std::string& defaultsPath);

// vorla --remove-from-xscreensaver, the mirror of the add: the file without WithoutVorlaEntries,
// replaced in the same way and under the same rules; a file that lists no vorla is left alone.
std::string RemoveFromXscreensaverList(const std::string& path);

} // namespace vorla::host::xscreensaver
