// Every fuzz input starts on a clean emulated platform and module state, with the settings directory
// a private directory of this process, so no input can reach the user's own settings.
#pragma once

#include "palette/palette_animator.h"
#include "pattern/pattern_generator.h"
#include "platform/win32.h"
#include "settings/random.h"
#include "saver/screen_saver_proc.h"
#include "settings/settings_store.h"
#include "support/reset_every_module.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Made once per process and removed when it exits.
struct FuzzDirectory {
    std::string path;
    ~FuzzDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

inline const std::string& FuzzSettingsDirectory() {
    static const FuzzDirectory dir{[] {
        // $VORLA_FUZZ_SCRATCH (scripts/fuzz.sh makes one and removes it, since the fuzzer may end the
        // process without running destructors), else in memory when the system offers it: every
        // profile write syncs its file.
        const char* scratch = std::getenv("VORLA_FUZZ_SCRATCH");
        const char* base = scratch != nullptr && *scratch != '\0' ? scratch
                           : access("/dev/shm", W_OK) == 0        ? "/dev/shm"
                                                                  : "/tmp";
        std::string pattern = std::string(base) + "/vorla-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        return std::string(made);
    }()};
    return dir.path;
}

inline void FreshPlatform() {
    ResetEveryModule();
    vorla::emu::SetSettingsDirectory(FuzzSettingsDirectory());
}
