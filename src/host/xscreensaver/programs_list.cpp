#include "host/xscreensaver/programs_list.h"

#include "output/output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorla::host::xscreensaver {
namespace {

// The file is read as xscreensaver's daemon reads it: a line that ends in a backslash goes on over
// the next one (the two characters vanish), then backslash escapes are undone ("\n" is a newline,
// "\t" a tab, "\x" is x), then a line starting with # ! or ; is a comment and any other is
// "key: value". The key is matched as it stands, ignoring case; the last of a key wins.

struct Line {
    size_t begin; // offset of the line's first character
    size_t end;   // offset just past its text, before the newline or the end of the file
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        lines.push_back(Line{at, end});
        at = end + 1;
    }
    return lines;
}

// Whether the line goes on over the next one: its last character before a newline is a backslash.
// The daemon joins only a first line longer than the backslash and its newline.
bool Continues(const std::string& text, const Line& line, bool firstOfEntry) {
    if (line.end >= text.size()) return false; // no newline after it
    if (line.end == line.begin || text[line.end - 1] != '\\') return false;
    return !firstOfEntry || line.end - line.begin + 1 > 2;
}

// One "key: value" (or comment) as the daemon sees it: its physical lines and its text with the
// continuations joined and the escapes undone, each character with the offset in the file it
// came from.
struct Resource {
    size_t firstLine = 0, lastLine = 0;
    std::string text;                 // unescaped
    std::vector<size_t> fromEnd;      // fromEnd[i]: the offset just past the characters text[i] came from
    size_t colon = std::string::npos; // in text
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<Resource> ReadResources(const std::string& file, const std::vector<Line>& lines) {
    std::vector<Resource> resources;
    for (size_t i = 0; i < lines.size();) {
        Resource r;
        r.firstLine = i;
        // The joined source: each kept character's offset.
        std::vector<size_t> joined;
        for (;; ++i) {
            const bool goesOn = Continues(file, lines[i], i == r.firstLine);
            const size_t end = goesOn ? lines[i].end - 1 : lines[i].end;
            for (size_t at = lines[i].begin; at < end; ++at) joined.push_back(at);
            if (!goesOn || i + 1 == lines.size()) break;
        }
        r.lastLine = i++;
        for (size_t k = 0; k < joined.size(); ++k) {
            char c = file[joined[k]];
            if (c == '\\') {
                if (k + 1 == joined.size()) break; // a backslash at the very end stands for nothing
                const char next = file[joined[++k]];
                c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            }
            r.text += c;
            r.fromEnd.push_back(joined[k] + 1);
        }
        r.colon = r.text.find(':');
        resources.push_back(std::move(r));
    }
    return resources;
}

// The key of a resource line as the daemon compares it (after leading blanks, up to the colon);
// empty for comments and lines without a colon.
std::string KeyOf(const Resource& r) {
    size_t at = 0;
    while (at < r.text.size() && IsBlank(r.text[at])) ++at;
    if (at == r.text.size() || r.text[at] == '#' || r.text[at] == '!' || r.text[at] == ';') return "";
    if (r.colon == std::string::npos || r.colon < at) return "";
    return r.text.substr(at, r.colon - at);
}

// The resource the daemon takes its programs from: the last "programs:" of ~/.xscreensaver, or
// of the app-defaults file, "*programs:" (withStar). nullptr when there is none.
const Resource* ProgramsResource(const std::vector<Resource>& resources, bool withStar) {
    const Resource* found = nullptr;
    for (const Resource& r : resources) {
        std::string key = KeyOf(r);
        if (withStar) {
            while (!key.empty() && IsBlank(key.back())) key.pop_back();
            if (!key.empty() && key.front() == '*') key.erase(0, 1);
        }
        if (strcasecmp(key.c_str(), "programs") == 0) found = &r;
    }
    return found;
}

// The resource's entries as the daemon splits them: at newlines, blank ones skipped.
std::vector<std::string> Entries(const Resource& r) {
    std::vector<std::string> entries;
    const std::string value = r.text.substr(r.colon + 1);
    size_t at = 0;
    while (at < value.size()) {
        const size_t newline = value.find('\n', at);
        const size_t end = newline == std::string::npos ? value.size() : newline;
        std::string entry = value.substr(at, end - at);
        if (entry.find_first_not_of(" \t\r") != std::string::npos) entries.push_back(entry);
        at = end + 1;
    }
    return entries;
}

// The program an entry runs, named as the daemon names it: without the "-" of a disabled entry, a
// visual ("GL:"), a quoted name, and the directory; blanks are spaces, tabs, CR and newlines.
std::string ProgramOf(const std::string& entry) {
    const char* const blanks = " \t\r\n";
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < entry.size() && std::strchr(blanks, entry[at]) && entry[at] != '\0') ++at;
    };
    skipBlanks();
    if (at < entry.size() && entry[at] == '-') ++at;
    skipBlanks();
    const size_t colon = entry.find(':', at);
    const size_t space = entry.find_first_of(" \t\r\n\"", at);
    if (colon != std::string::npos && (space == std::string::npos || colon < space)) at = colon + 1;
    skipBlanks();
    if (at < entry.size() && entry[at] == '"') {
        const size_t close = entry.find('"', at + 1);
        at = close == std::string::npos ? entry.size() : close + 1;
    }
    skipBlanks();
    const size_t end = entry.find_first_of(blanks, at);
    std::string program = entry.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

bool NamesVorla(const Resource& r) {
    for (const std::string& entry : Entries(r))
        if (ProgramOf(entry) == "vorla") return true;
    return false;
}

// Where the text changes: bytes [from, to) of the file give way to text.
struct Edit {
    size_t from, to;
    std::string text;
};

// The edits that take every entry of the list r holds that names vorla (a disabled one too) out,
// each with what the add put in with it: from the end of the entry before it (so the continuation
// that put it on a line of its own goes too) to the end of its own "\n". *removedBefore[i] counts
// the entries removed before the i-th one "selected:" counts (blank ones skipped).
std::vector<Edit> VorlaRemovals(const Resource& r, std::vector<size_t>* removedBefore) {
    std::vector<Edit> edits;
    std::vector<bool> removed; // per counted entry, in the list's order
    size_t begin = r.colon + 1;
    while (begin <= r.text.size()) {
        size_t end = r.text.find('\n', begin);
        if (end == std::string::npos) end = r.text.size();
        const std::string entry = r.text.substr(begin, end - begin);
        if (entry.find_first_not_of(" \t\r") != std::string::npos) {
            removed.push_back(ProgramOf(entry) == "vorla");
            if (removed.back()) {
                const size_t to = end < r.text.size() ? r.fromEnd[end] : r.fromEnd[end - 1];
                edits.push_back({r.fromEnd[begin - 1], to, ""});
            }
        }
        begin = end + 1;
    }
    size_t count = 0;
    for (bool gone : removed) {
        removedBefore->push_back(count);
        count += gone;
    }
    return edits;
}

// The edit that keeps "selected:" (the last one, a number) on the program it names when entries
// before it go; none when it need not change. A selected Vorla goes with it, and the number then
// names the program after it.
std::optional<Edit> SelectedKept(const std::vector<Resource>& resources,
                                 const std::vector<size_t>& removedBefore) {
    const Resource* selected = nullptr;
    for (const Resource& r : resources)
        if (strcasecmp(KeyOf(r).c_str(), "selected") == 0) selected = &r;
    if (!selected) return std::nullopt;
    const std::string& text = selected->text;
    size_t first = selected->colon + 1;
    while (first < text.size() && IsBlank(text[first])) ++first;
    size_t last = first;
    while (last < text.size() && text[last] >= '0' && text[last] <= '9') ++last;
    if (last == first || last - first > 9) return std::nullopt;
    for (size_t k = last; k < text.size(); ++k)
        if (!IsBlank(text[k])) return std::nullopt; // not a plain number: the daemon's reading is its own
    const size_t index = std::stoul(text.substr(first, last - first));
    if (index >= removedBefore.size() || removedBefore[index] == 0) return std::nullopt;
    // The digits are plain characters of the file, one byte each.
    return Edit{selected->fromEnd[first] - 1, selected->fromEnd[last - 1],
                std::to_string(index - removedBefore[index])};
}

// The entry's own line, without its newline: it ends the entry with "\n".
std::string EntryText() {
    return std::string("\t\t\t\t") + XscreensaverEntry + "\t\t\t    \\n";
}

// The text with the entry appended to the list r holds, after its last entry, so that every
// position "selected:" counts names the program it named before. Only the line holding the end of
// the last entry changes (it gains "\n" when it has none, and a continuation); every other line is
// kept byte for byte.
std::string Appended(const std::string& file, const std::vector<Line>& lines, const Resource& r) {
    // The last character of the value that is no blank (an escaped newline counts: it ends an entry).
    size_t last = r.text.size();
    for (size_t k = r.text.size(); k > r.colon + 1; --k)
        if (r.text[k - 1] != ' ' && r.text[k - 1] != '\t' && r.text[k - 1] != '\r') {
            last = k - 1;
            break;
        }
    const bool empty = last == r.text.size();
    const size_t at = empty ? r.fromEnd[r.colon] : r.fromEnd[last];
    const bool ended = empty || r.text[last] == '\n';
    const std::string newline = ended ? "" : "\\n";
    size_t line = r.firstLine;
    while (line < r.lastLine && lines[line].end < at) ++line;
    if (line < r.lastLine) // the list goes on over blank lines: the entry's line goes after this one
        return file.substr(0, at) + newline + file.substr(at, lines[line + 1].begin - at) + EntryText() +
               "\\\n" + file.substr(lines[line + 1].begin);
    return file.substr(0, at) + newline + "\\\n" + EntryText() + file.substr(at);
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

bool ListsVorla(const std::string& fileText) {
    const std::vector<Line> lines = SplitLines(fileText);
    const std::vector<Resource> resources = ReadResources(fileText, lines);
    const Resource* programs = ProgramsResource(resources, false);
    return programs && NamesVorla(*programs);
}

std::vector<std::string> ProgramsListed(const std::string& fileText) {
    const std::vector<Line> lines = SplitLines(fileText);
    const std::vector<Resource> resources = ReadResources(fileText, lines);
    std::vector<std::string> programs;
    if (const Resource* list = ProgramsResource(resources, false))
        for (const std::string& entry : Entries(*list)) programs.push_back(ProgramOf(entry));
    return programs;
}

std::optional<std::string> WithVorlaEntry(const std::string& fileText, const std::string& defaultPrograms) {
    const std::vector<Line> lines = SplitLines(fileText);
    const std::vector<Resource> resources = ReadResources(fileText, lines);
    if (const Resource* programs = ProgramsResource(resources, false)) {
        if (NamesVorla(*programs)) return std::nullopt;
        return Appended(fileText, lines, *programs);
    }
    // No list: the daemon runs the app-defaults' list, which is copied with the entry after it.
    std::string programs = "programs:\t\\\n\n";
    const std::vector<Line> defaultLines = SplitLines(defaultPrograms);
    const std::vector<Resource> defaults = ReadResources(defaultPrograms, defaultLines);
    if (const Resource* list = ProgramsResource(defaults, true); list && !Entries(*list).empty()) {
        const size_t begin = defaultLines[list->firstLine].begin;
        const size_t key = defaultPrograms.find_first_not_of(" \t*", begin);
        const size_t end = defaultLines[list->lastLine].end;
        programs = defaultPrograms.substr(key, end - key) + "\n";
    }
    std::string text = fileText;
    if (!text.empty() && text.back() != '\n') text += '\n';
    if (!text.empty()) text += '\n';
    return WithVorlaEntry(text + programs, "");
}

namespace {

// A user's name for messages, or "user N" when the user database has none.
std::string UserName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user ? std::string(user->pw_name) : "user " + std::to_string(uid);
}

// Root's rights set aside for another user's (the effective ids and the groups) while the object
// lives, then taken back.
class ActingAs {
  public:
    // The user's own group and groups where the user database knows the user, else gid alone.
    ActingAs(uid_t uid, gid_t gid) {
        const int count = getgroups(0, nullptr);
        groups_.resize(count > 0 ? static_cast<size_t>(count) : 0);
        if (count > 0 && getgroups(count, groups_.data()) < 0) groups_.clear();
        gid_ = getegid();
        const passwd* user = getpwuid(uid);
        if (user) gid = user->pw_gid;
        const bool grouped = user ? initgroups(user->pw_name, gid) == 0 : setgroups(1, &gid) == 0;
        if (!grouped || setegid(gid) != 0 || seteuid(uid) != 0) {
            const int error = errno;
            Restore();
            throw std::runtime_error("cannot take the rights of " + UserName(uid) + ": " +
                                     std::strerror(error));
        }
    }
    ~ActingAs() { Restore(); }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

  private:
    void Restore() {
        (void)!seteuid(0);
        (void)!setegid(gid_);
        (void)!setgroups(groups_.size(), groups_.data());
    }
    std::vector<gid_t> groups_;
    gid_t gid_ = 0;
};

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
}

// Run as root (sudo keeping HOME), the file is the home's owner's to change, not root's: a link in
// its place, which could lead root into any file of the system, and a file that the home's owner
// does not own are refused; the rest is done with the home's owner's rights alone, so that a link
// planted meanwhile leads nowhere that user could not write anyway.
void RootActsForTheOwner(const std::string& path, std::optional<ActingAs>& acting) {
    if (geteuid() != 0) return;
    struct stat home {};
    const std::string dir = DirectoryOf(path);
    if (stat(dir.c_str(), &home) != 0) Fail("cannot read", dir);
    if (home.st_uid == 0) return; // root's own home
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        const std::string run = "; run this as " + UserName(home.st_uid) + ", the owner of " + dir +
                                ", not as root; nothing changed";
        if (S_ISLNK(st.st_mode))
            throw std::runtime_error(path + " is a symbolic link, which root does not follow" + run);
        if (st.st_uid != home.st_uid)
            throw std::runtime_error(path + " belongs to " + UserName(st.st_uid) + ", not to " +
                                     UserName(home.st_uid) + run);
    }
    acting.emplace(home.st_uid, home.st_gid);
}

// O_NONBLOCK: a FIFO in the file's place cannot hang the open; only a regular file is read.
bool ReadAll(const std::string& file, std::string* text) {
    const int in = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    bool ok = fstat(in, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ok = false;
    }
    char buffer[65536];
    for (ssize_t n = 0; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text->append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            ok = false;
    }
    const int error = errno;
    close(in);
    errno = error;
    return ok;
}

// The file at path as it stands (a symbolic link followed): its name, whether it exists, its status
// and its text. Throws when it cannot be read.
struct ListFile {
    std::string target;
    bool exists = false;
    struct stat status {};
    std::string text;
};

ListFile ReadListFile(const std::string& path) {
    ListFile file;
    file.target = path;
    char resolved[PATH_MAX];
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!realpath(path.c_str(), resolved)) Fail("cannot follow the link", path);
        file.target = resolved;
    }
    file.exists = stat(file.target.c_str(), &file.status) == 0;
    if (file.exists && !S_ISREG(file.status.st_mode) && !S_ISDIR(file.status.st_mode))
        throw std::runtime_error("cannot read " + file.target + ": not a regular file");
    if (file.exists && !ReadAll(file.target, &file.text)) Fail("cannot read", file.target);
    return file;
}

// Replaces the file with text, as vorla-render replaces its outputs: through a link, keeping the
// file's mode, never a file its owner made read-only, and only once the new text is complete on
// disk. The file keeps its owner and group, so that root leaves the user a file the user can read;
// a new one belongs to the owner of its directory.
void ReplaceListFile(const std::string& path, const ListFile& old, const std::string& text) {
    struct stat owner = old.status;
    if (!old.exists) {
        const std::string dir = DirectoryOf(old.target);
        if (geteuid() != 0 || stat(dir.c_str(), &owner) != 0) {
            owner.st_uid = geteuid();
            owner.st_gid = getegid();
        }
    }
    output::OutputFile file(path);
    file.Write(text.data(), text.size());
    {
        const int fd = file.DuplicateDescriptor();
        struct stat made {};
        const bool same = fstat(fd, &made) == 0 && made.st_uid == owner.st_uid && made.st_gid == owner.st_gid;
        const bool kept = same || fchown(fd, owner.st_uid, owner.st_gid) == 0;
        const int error = errno;
        close(fd);
        if (!kept)
            throw std::runtime_error("cannot keep the owner and group (" + std::to_string(owner.st_uid) +
                                     ":" + std::to_string(owner.st_gid) + ") of " + old.target + ": " +
                                     std::strerror(error) + "; nothing changed");
    }
    file.Commit();
}

} // namespace

std::optional<std::string> WithoutVorlaEntries(const std::string& fileText) {
    const std::vector<Line> lines = SplitLines(fileText);
    const std::vector<Resource> resources = ReadResources(fileText, lines);
    const Resource* programs = ProgramsResource(resources, false);
    if (!programs || !NamesVorla(*programs)) return std::nullopt;
    std::vector<size_t> removedBefore;
    std::vector<Edit> edits = VorlaRemovals(*programs, &removedBefore);
    if (std::optional<Edit> selected = SelectedKept(resources, removedBefore)) edits.push_back(*selected);
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from > b.from; });
    std::string text = fileText;
    for (const Edit& edit : edits) text.replace(edit.from, edit.to - edit.from, edit.text);
    return text;
}

std::string AddToXscreensaverList(const std::string& path, const std::string& defaultsPath) {
    std::optional<ActingAs> acting;
    RootActsForTheOwner(path, acting);
    const ListFile old = ReadListFile(path);
    std::string defaults;
    if (!old.exists || !ListsVorla(old.text)) ReadAll(defaultsPath, &defaults);
    const std::optional<std::string> updated = WithVorlaEntry(old.text, defaults);
    if (!updated) return old.target + " already lists vorla; nothing changed";
    ReplaceListFile(path, old, *updated);
    return (old.exists
                ? "added Kel Vorla (vorla --root) to the programs in " + old.target
                : "created " + old.target + " with xscreensaver's programs and Kel Vorla (vorla --root)") +
           "; xscreensaver's settings panel lists it once it is started again";
}

std::string RemoveFromXscreensaverList(const std::string& path) {
    std::optional<ActingAs> acting;
    RootActsForTheOwner(path, acting);
    const ListFile old = ReadListFile(path);
    if (!old.exists) return old.target + " does not exist; nothing changed";
    const std::optional<std::string> updated = WithoutVorlaEntries(old.text);
    if (!updated) return old.target + " lists no vorla; nothing changed";
    ReplaceListFile(path, old, *updated);
    return "removed vorla from the programs in " + old.target +
           "; xscreensaver's settings panel no longer lists it once it is started again";
}

} // namespace vorla::host::xscreensaver
