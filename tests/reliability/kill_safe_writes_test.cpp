// Settings and preset writes survive SIGKILL at any moment: the file is always either the old or
// the new version, never a truncated or half-written one, and nothing foreign is ever lost.
#include "platform/win32.h"
#include "saver/settings_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFile = "control.ini";
constexpr const char* kSection = "Screen Saver.Vorla";

const char* const kInitial = "; settings of several programs\r\n"
                             "[Alpha]\r\n"
                             "colour = blue\r\n"
                             "\r\n"
                             "[Screen Saver.Vorla]\r\n"
                             "NumPts=2\r\n"
                             "Density=27\r\n"
                             "SAVED_0=Old ..... [2,27,4,20,5,1,4]\r\n"
                             "\r\n"
                             "; the last section must survive every write\r\n"
                             "[Zeta]\r\n"
                             "last=kept\r\n";

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Profile(const char* section, const char* key) {
    char buf[256];
    GetPrivateProfileStringA(section, key, "<missing>", buf, sizeof buf, kFile);
    return buf;
}

// The child: writes forever, toggling every key between two known texts.
[[noreturn]] void WriterLoop() {
    for (uint32_t i = 0;; ++i) {
        bool odd = (i & 1) != 0;
        WriteSetting(kFile, kSection, "NumPts", odd ? 3 : 2);
        WriteSetting(kFile, kSection, "Density", odd ? 100 : 27);
        WriteSetting(kFile, kSection, "Tweak", odd ? 1000 : 5);
        WritePrivateProfileStringA(kSection, "SAVED_0",
                                   odd ? "New ..... [3,100,6,1000,1000,0,0]" : "Old ..... [2,27,4,20,5,1,4]",
                                   kFile);
        WritePrivateProfileStringA(kSection, "SAVED_1", odd ? "Extra ..... [4,1,0,0,1,1,2]" : nullptr, kFile);
    }
}

} // namespace

TEST(KillSafeWrites, ThousandKillsLeaveNoCorruptFile) {
    const fs::path dir = fs::temp_directory_path() / ("vorla-kill-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(dir / kFile, std::ios::binary) << kInitial; }
    vorla::emu::SetSettingsDirectory(dir.string());
    setenv("VORLA_CONFIG_DIR", dir.c_str(), 1);

    const int kills = std::getenv("VORLA_KILLS") ? std::atoi(std::getenv("VORLA_KILLS")) : 1000;
    std::mt19937 rng(20261220);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int corrupt = 0;
    for (int k = 0; k < kills; ++k) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriterLoop();
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const std::string text = ReadAll(dir / kFile);
        bool ok = text.rfind("; settings of several programs\r\n[Alpha]\r\ncolour = blue\r\n", 0) == 0 &&
                  text.find("; the last section must survive every write\r\n[Zeta]\r\nlast=kept\r\n") !=
                      std::string::npos &&
                  Profile("Alpha", "colour") == "blue" && Profile("Zeta", "last") == "kept";
        const std::string numPts = Profile(kSection, "NumPts");
        const std::string density = Profile(kSection, "Density");
        const std::string tweak = Profile(kSection, "Tweak");
        const std::string saved0 = Profile(kSection, "SAVED_0");
        const std::string saved1 = Profile(kSection, "SAVED_1");
        ok = ok && (numPts == "2" || numPts == "3") && (density == "27" || density == "100") &&
             (tweak == "<missing>" || tweak == "5" || tweak == "1000") &&
             (saved0 == "Old ..... [2,27,4,20,5,1,4]" || saved0 == "New ..... [3,100,6,1000,1000,0,0]") &&
             (saved1 == "<missing>" || saved1 == "Extra ..... [4,1,0,0,1,1,2]");
        if (!ok) {
            ++corrupt;
            ADD_FAILURE() << "after kill " << k << " the file reads:\n" << text;
        }
    }
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != kFile) ++leftovers;
    // Once the leftovers are a minute old, the next write removes them.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != kFile)
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::minutes(2));
    WriteSetting(kFile, kSection, "NumPts", 4);
    int remaining = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != kFile) ++remaining;
    std::printf("kill-safe writes: %d kills, %d corrupt files, %d temporary files left behind by the kills, "
                "%d after the next write\n",
                kills, corrupt, leftovers, remaining);
    EXPECT_EQ(corrupt, 0);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(Profile(kSection, "NumPts"), "4");
    vorla::emu::SetSettingsDirectory("");
    fs::remove_all(dir);
}

// Temporary files that killed writers left behind are removed by a later write once they are a
// minute old; a fresh one (a write under way elsewhere) and files of other names stay.
TEST(KillSafeWrites, StaleTemporaryFilesAreRemovedByTheNextWrite) {
    const fs::path dir = fs::temp_directory_path() / ("vorla-stale-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    vorla::emu::SetSettingsDirectory(dir.string());
    auto plant = [&](const char* name, bool old) {
        std::ofstream(dir / name) << "[Screen Saver.Vorla]\nNumPts=";
        if (old) fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    };
    plant(".control.ini.a1b2c3", true);
    plant(".control.ini.d4e5f6", false);
    plant(".other.ini.a1b2c3", true);
    plant("control.ini.a1b2c3", true);

    WriteSetting(kFile, kSection, "NumPts", 3);

    EXPECT_FALSE(fs::exists(dir / ".control.ini.a1b2c3"));
    EXPECT_TRUE(fs::exists(dir / ".control.ini.d4e5f6"));
    EXPECT_TRUE(fs::exists(dir / ".other.ini.a1b2c3"));
    EXPECT_TRUE(fs::exists(dir / "control.ini.a1b2c3"));
    EXPECT_EQ(Profile(kSection, "NumPts"), "3");
    vorla::emu::SetSettingsDirectory("");
    fs::remove_all(dir);
}
