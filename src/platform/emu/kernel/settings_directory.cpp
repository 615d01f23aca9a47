// Where profile files live off Windows: the user's configuration directory instead of the Windows
// directory.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::emu {
namespace {

struct SettingsDirectoryState {
    std::string override; // set by tests; empty: the environment decides
};
SettingsDirectoryState Directory;

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeDirectory() {
    std::string home = FromEnvironment("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return ".";
}

} // namespace

std::string SettingsDirectory() {
    if (!Directory.override.empty()) return Directory.override;
    // A relative VORLA_CONFIG_DIR would name another file in every directory a saver is started in.
    if (std::string dir = FromEnvironment("VORLA_CONFIG_DIR"); !dir.empty())
        return dir.front() == '/' ? dir : "";
    // XDG: a relative XDG_CONFIG_HOME is invalid and is to be ignored.
    if (std::string xdg = FromEnvironment("XDG_CONFIG_HOME"); !xdg.empty() && xdg.front() == '/')
        return xdg + "/vorla";
    return HomeDirectory() + "/.config/vorla";
}

std::string SettingsDirectoryError() {
    if (!Directory.override.empty()) return {};
    const std::string dir = FromEnvironment("VORLA_CONFIG_DIR");
    if (dir.empty() || dir.front() == '/') return {};
    return "VORLA_CONFIG_DIR must be an absolute path, not \"" + dir + "\"";
}

void SetSettingsDirectory(const std::string& dir) {
    Directory.override = dir;
}

// Win32 reads win.ini when no file is named.
std::string ResolveProfilePath(LPCSTR fileName) {
    if (fileName == nullptr || *fileName == '\0') fileName = "win.ini";
    if (!detail::IsBareFileName(fileName)) return fileName;
    const std::string dir = SettingsDirectory();
    return dir.empty() ? std::string() : dir + "/" + fileName; // no directory: no file
}

bool detail::IsBareFileName(const char* fileName) {
    return fileName == nullptr || std::strchr(fileName, '/') == nullptr;
}

bool detail::MakeDirectories(const std::string& dir, int* failure) {
    int ignored = 0;
    if (failure == nullptr) failure = &ignored;
    auto fail = [failure](int error) {
        *failure = error;
        return false;
    };
    if (dir.empty()) return fail(ENOENT);
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || fail(ENOTDIR);
    if (errno == ENOTDIR) return fail(ENOTDIR); // a file where a parent should be
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash), failure))
        return false;
    if (mkdir(dir.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return fail(errno);
    if (stat(dir.c_str(), &st) != 0) return fail(errno);
    return S_ISDIR(st.st_mode) || fail(ENOTDIR);
}

void detail::ResetSettingsDirectory() {
    Directory = SettingsDirectoryState{};
}

} // namespace vorla::emu
