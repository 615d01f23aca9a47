/*
 * Finds and extends the programs list of an ~/.xscreensaver by cutting the text at line offsets,
 * not by writing it anew from parsed entries. SplitLines and FindResource locate the lines the
 * list spans; ListsVorla reads them through Entries and ProgramOf, and WithVorlaEntry inserts the
 * new line between them. AddToXscreensaverList does the file work around that: it reads the file,
 * asks for the new text and writes only when there is one. Offsets hold only for the very string
 * they were made from, so each text is split again.
 */
#include "host/sdl/xscreensaver_list.h"

#include "output/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorla::host {
namespace {

struct Line {
    size_t begin; // offset of the line's first character
    size_t end;   // offset just past its text, before the newline
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        lines.push_back(Line{at, end});
        // A closing newline opens no further line: "a\n" gives the single line [0, 1), because at
        // is then 2, the text's size.
        at = end + 1;
    }
    return lines;
}

bool EndsWithBackslash(const std::string& text, const Line& line) {
    size_t end = line.end;
    // Files with CR LF line ends keep the CR in the line's text, and the backslash stands before
    // it.
    if (end > line.begin && text[end - 1] == '\r') --end;
    return end > line.begin && text[end - 1] == '\\';
}

// The lines [first, last] that hold the resource named name ("programs"), *-prefixed or not; false
// when there is none.
bool FindResource(const std::string& text, const std::vector<Line>& lines, const char* name, size_t* first,
                  size_t* last) {
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t at = lines[i].begin;
        while (at < lines[i].end && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at < lines[i].end && text[at] == '*') ++at;
        // The name holds no newline, so a match cannot run over into the next line.
        if (text.compare(at, length, name) != 0) continue;
        at += length;
        while (at < lines[i].end && (text[at] == ' ' || text[at] == '\t')) ++at;
        // Only blanks may stand between the name and its colon, so a longer name such as
        // "programsX:" is passed over.
        if (at >= lines[i].end || text[at] != ':') continue;
        // The value goes on as long as a line ends in a backslash; the first line without one is
        // still part of it.
        size_t j = i;
        while (j + 1 < lines.size() && EndsWithBackslash(text, lines[j])) ++j;
        *first = i;
        *last = j;
        return true;
    }
    return false;
}

// The resource's value with continuations joined, split into its entries at the two characters "\n".
std::vector<std::string> Entries(const std::string& text, const std::vector<Line>& lines, size_t first,
                                 size_t last) {
    std::string value;
    for (size_t i = first; i <= last; ++i) {
        std::string piece = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
        // FindResource has made sure of the colon on the first line; what follows it is already
        // value.
        if (i == first) piece = piece.substr(piece.find(':') + 1);
        // The CR has to go first, or the continuation backslash before it would stay in the value.
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        if (!piece.empty() && piece.back() == '\\') piece.pop_back();
        value += piece;
    }
    std::vector<std::string> entries;
    size_t at = 0;
    // Looks for a backslash and the letter n, not for a newline character. What follows the last
    // separator becomes an entry too, perhaps a blank one, for which ProgramOf returns an empty
    // name.
    for (size_t next; (next = value.find("\\n", at)) != std::string::npos; at = next + 2)
        entries.push_back(value.substr(at, next - at));
    entries.push_back(value.substr(at));
    return entries;
}

// The program an entry runs: without the "-" of a disabled entry, a visual ("GL:"), a quoted name.
std::string ProgramOf(const std::string& entry) {
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < entry.size() && (entry[at] == ' ' || entry[at] == '\t')) ++at;
    };
    skipBlanks();
    if (at < entry.size() && entry[at] == '-') ++at;
    skipBlanks();
    const size_t colon = entry.find(':', at);
    const size_t space = entry.find_first_of(" \t\"", at);
    // A colon marks a visual only before the first blank or quote, so one inside a quoted name or
    // an argument is left alone.
    if (colon != std::string::npos && (space == std::string::npos || colon < space)) at = colon + 1;
    skipBlanks();
    if (at < entry.size() && entry[at] == '"') {
        const size_t close = entry.find('"', at + 1);
        // A quote that is never closed swallows the rest, and the program comes out empty.
        at = close == std::string::npos ? entry.size() : close + 1;
    }
    skipBlanks();
    const size_t end = entry.find_first_of(" \t", at);
    std::string program = entry.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

// The entry as one line of the file: the characters "\n" end the entry within the value, and the
// backslash after them carries the value on to the next line. It therefore fits only where another
// line of the list follows.
std::string EntryLine() {
    return std::string("\t\t\t\t") + XscreensaverEntry + "\t\t\t    \\n\\\n";
}

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

bool ListsVorla(const std::string& fileText) {
    const std::vector<Line> lines = SplitLines(fileText);
    size_t first = 0, last = 0;
    if (!FindResource(fileText, lines, "programs", &first, &last)) return false;
    for (const std::string& entry : Entries(fileText, lines, first, last))
        if (ProgramOf(entry) == "vorla") return true;
    return false;
}

std::optional<std::string> WithVorlaEntry(const std::string& fileText, const std::string& defaultPrograms) {
    if (ListsVorla(fileText)) return std::nullopt;
    const std::vector<Line> lines = SplitLines(fileText);
    size_t first = 0, last = 0;
    if (!FindResource(fileText, lines, "programs", &first, &last)) {
        std::string programs;
        const std::vector<Line> defaults = SplitLines(defaultPrograms);
        size_t dFirst = 0, dLast = 0;
        // The defaults serve only when their list runs over several lines; otherwise the new list
        // starts out empty.
        if (FindResource(defaultPrograms, defaults, "programs", &dFirst, &dLast) && dLast > dFirst) {
            for (size_t i = dFirst; i <= dLast; ++i) {
                std::string line =
                    defaultPrograms.substr(defaults[i].begin, defaults[i].end - defaults[i].begin);
                // Drops what stands before the name, so "*programs:" becomes "programs:".
                if (i == dFirst) line = line.substr(line.find("programs"));
                programs += line + "\n";
            }
        } else {
            // The backslash and the empty line after it make a list of two lines, so the entry can
            // go in front of the last one.
            programs = "programs:\t\\\n\n";
        }
        std::string text = fileText;
        if (!text.empty() && text.back() != '\n') text += '\n';
        // The blank line also ends a value whose last line closes with a backslash, which would
        // otherwise swallow the programs line.
        if (!text.empty()) text += '\n';
        // This second pass finds the list just appended, so it cannot come back here and needs no
        // defaults.
        return WithVorlaEntry(text + programs, "");
    }
    if (first == last) {
        // The whole list on the programs line itself: it goes on from there over the entry's line.
        const Line& only = lines[first];
        const size_t colon = fileText.find(':', only.begin) + 1;
        std::string rest = fileText.substr(colon, only.end - colon);
        // "programs: foo" becomes three lines: "programs:" with a backslash, the entry's line, and
        // foo on a line of its own that ends the list.
        std::string text = fileText.substr(0, colon) + "\t\\\n" + EntryLine();
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.erase(0, 1);
        // The remainder starts with the line's own newline; a file that ended without one gets it
        // here.
        text += "\t\t\t\t" + rest + (only.end < fileText.size() ? fileText.substr(only.end) : "\n");
        return text;
    }
    // Before the list's last line: it ends the list (no backslash), so the entry goes in front of it.
    const size_t at = lines[last].begin;
    return fileText.substr(0, at) + EntryLine() + fileText.substr(at);
}

std::string AddToXscreensaverList(const std::string& path, const std::string& defaultsPath) {
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat link {};
    // lstat looks at the link itself. A link that leads nowhere makes realpath fail and is
    // reported, not taken for a missing file.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!realpath(path.c_str(), resolved)) Fail("cannot follow the link", path);
        target = resolved;
    }
    // O_NONBLOCK: a FIFO in the file's place cannot hang the open; only a regular file is read.
    auto readAll = [](const std::string& file, std::string* text) {
        const int in = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (in < 0) return false;
        struct stat st {};
        bool ok = fstat(in, &st) == 0;
        if (ok && !S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ok = false;
        }
        char buffer[65536];
        // Ends at a read of 0 bytes; a read interrupted by a signal is tried again.
        for (ssize_t n = 0; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
            if (n > 0)
                text->append(buffer, static_cast<size_t>(n));
            else if (errno != EINTR)
                ok = false;
        }
        // close may overwrite errno, which Fail turns into the message.
        const int error = errno;
        close(in);
        errno = error;
        return ok;
    };
    std::string text;
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    // Directories are let through to readAll, whose EISDIR gives the better message.
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode))
        throw std::runtime_error("cannot read " + target + ": not a regular file");
    if (exists && !readAll(target, &text)) Fail("cannot read", target);
    std::string defaults;
    // The result is ignored on purpose: without a defaults file the text stays empty and the new
    // list holds the entry alone.
    if (!exists || !ListsVorla(text)) readAll(defaultsPath, &defaults);
    const std::optional<std::string> updated = WithVorlaEntry(text, defaults);
    if (!updated) return target + " already lists vorla; nothing changed";
    // Replaced as vorla-render replaces its outputs: through a link, keeping the file's mode, never a
    // file its owner made read-only, and only once the new text is complete on disk.
    render::OutputFile file(path);
    file.Write(updated->data(), updated->size());
    file.Commit();
    return (exists ? "added Kel Vorla (vorla --root) to the programs in " + target
                   : "created " + target + " with xscreensaver's programs and Kel Vorla (vorla --root)") +
           "; xscreensaver's settings panel lists it once it is started again";
}

} // namespace vorla::host
