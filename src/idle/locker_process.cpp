#include "idle/locker_process.h"

#include <cctype>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::idle {

bool LockerRuns(const std::string& procRoot, unsigned uid) {
    DIR* dir = opendir(procRoot.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const std::string process = procRoot + "/" + entry->d_name;
        struct stat st {};
        if (stat(process.c_str(), &st) != 0 || st.st_uid != uid) continue;
        std::ifstream comm(process + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "swaylock") {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool WlrootsLockerState::Locked() {
    return LockerRuns("/proc", getuid());
}

} // namespace vorla::idle
