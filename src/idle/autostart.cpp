/*
 * Builds the text of a desktop entry that starts a program with --idle, and writes that text to a
 * path or removes the file there. The three public functions share no state: the caller takes the
 * path from AutostartPath and the text from AutostartEntry, then hands both to SetAutostart.
 * Arguments go through ExecArgument on their way into the Exec line. System call failures in
 * SetAutostart and MakeFolders surface as std::runtime_error naming the path and the errno text.
 */
#include "idle/autostart.h"

#include "output/output_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::idle {
namespace {

// An Exec argument as the desktop entry format quotes it: in double quotes where it holds anything but
// plain characters, with '"', '`', '$' and '\' escaped by a backslash; '%' doubled, as field codes
// start with it. The value's own escape rule then doubles every backslash.
std::string ExecArgument(const std::string& arg) {
    std::string quoted;
    // An empty argument starts out as not plain, so it becomes a pair of quotes instead of
    // vanishing from the command line.
    bool plain = !arg.empty();
    for (char c : arg) {
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_./=,:+@%", c))) plain = false;
        quoted += c;
    }
    // Quotes go on before the backslashes are doubled, as the second escape rule covers the whole
    // value. For example a$b becomes "a\$b" here and "a\\$b" after the loop, while 50% becomes
    // 50%% and stays unquoted.
    if (!plain) quoted = "\"" + quoted + "\"";
    std::string value;
    for (char c : quoted) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Makes each folder above the last component, outermost first, since mkdir makes one level at a
// time. The search starts at index 1 to skip the root slash; for /a/b/c it makes /a and /a/b, and
// c is left for the file.
void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make " + folder + ": " + std::strerror(errno));
    }
}

} // namespace

std::string AutostartPath(const char* xdgConfigHome, const char* home) {
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/autostart/vorla-idle.desktop";
    if (home && *home) return std::string(home) + "/.config/autostart/vorla-idle.desktop";
    return "";
}

std::string AutostartEntry(const std::string& program, int seconds, const std::vector<std::string>& args) {
    std::string exec = ExecArgument(program) + " --idle " + std::to_string(seconds);
    for (const std::string& arg : args) exec += " " + ExecArgument(arg);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kel Vorla on idle\n"
           "Comment=Starts the Vorla screen saver after " +
           std::to_string(seconds) +
           " s without input\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=vorla\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Switching off ignores entry and removes the file whatever it holds; a file already missing
// counts as success.
std::string SetAutostart(const std::string& path, bool on, const std::string& entry) {
    if (!on) {
        if (unlink(path.c_str()) != 0) {
            if (errno == ENOENT) return "Vorla does not start on idle at login (there is no " + path + ")";
            throw std::runtime_error("cannot remove " + path + ": " + std::strerror(errno));
        }
        return "removed " + path + "; Vorla no longer starts on idle at your next login";
    }
    std::string now;
    const bool present = ReadFile(path, now);
    // The whole text is compared, so a changed delay, option or program path leads to a rewrite.
    if (present && now == entry) return path + " is already in place; Vorla starts on idle at login";
    MakeFolders(path);
    output::OutputFile file(path);
    file.Write(entry.data(), entry.size());
    file.Finish();
    file.Commit();
    return (present ? "rewrote " : "wrote ") + path + "; Vorla starts on idle from your next login";
}

} // namespace vorla::idle
