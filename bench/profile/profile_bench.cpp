// The settings file at sizes users and hostile files reach: the setup dialog opening on 100,000
// presets, one Save Selection there, and the saver's start-up (LoadSettings) on files of 5 MB to
// 200 MB, each start in a child process of its own so that its peak memory is its own.
//   build/release/bench/profile/profile_bench
// Goals: the dialog opens in <= 3 s and a Save takes <= 1 s with 100,000 presets; the start-up on a
// 200 MB file takes <= 2 s with a peak below 2.5 times the file's size (a file over 8 MiB is refused
// at once and the defaults are used).
#include "config/config.h"
#include "platform/win32.h"
#include "settings/image_params.h"
#include "saver/reset_every_module.h"
#include "settings/settings_store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path BenchDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("vorla-bench-" + std::to_string(getpid()) + "-" + name);
    fs::create_directories(dir);
    return dir;
}

void FreshPlatform(const fs::path& dir) {
    ResetEveryModule();
    vorla::emu::SetSettingsDirectory(dir.string());
    vorla::emu::CreateScreen(640, 480, vorla::emu::DisplayMode::Palette8);
}

// The settings and count presets in their stored (sorted) order, or in the reverse order that only
// a hand-edited or hostile file holds.
void WritePresets(const fs::path& file, int count, bool reversed = false) {
    std::ofstream out(file, std::ios::binary);
    out << "[Screen Saver.Vorla]\nNumPts=3\nDensity=40\n";
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Preset %07d", reversed ? count - 1 - i : i);
        out << "SAVED_" << i << "=" << name << " ..... [2,27,4,20,5,0,4]\n";
    }
}

HWND OpenSetupDialog() {
    return vorla::emu::CreateDialogParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr,
                                          ScreenSaverConfigureDialog, 0);
}

void BM_SetupDialogOpens(benchmark::State& state) {
    const fs::path dir = BenchDir("open");
    WritePresets(dir / "control.ini", static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        FreshPlatform(dir); // a new process reads the file afresh
        HWND dialog = OpenSetupDialog();
        benchmark::DoNotOptimize(dialog);
        state.PauseTiming();
        if (SendDlgItemMessageA(dialog, IDC_PRESET_LIST, CB_GETCOUNT, 0, 0) != state.range(0))
            state.SkipWithError("the list does not hold every preset");
        vorla::emu::DestroyWindow(dialog);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
// Second argument 1: the stored list in reverse order (each item then sorts in at the top).
BENCHMARK(BM_SetupDialogOpens)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SavePreset(benchmark::State& state) {
    const fs::path dir = BenchDir("save");
    WritePresets(dir / "control.ini", static_cast<int>(state.range(0)));
    FreshPlatform(dir);
    HWND dialog = OpenSetupDialog();
    int n = 0;
    for (auto _ : state) {
        const std::string name = "Mine " + std::to_string(n++); // sorts before every "Preset": all keys move
        vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, name.c_str());
        vorla::emu::ClickButton(dialog, IDC_SAVE_PRESET);
    }
    if (!vorla::emu::MessageBoxesShown().empty()) state.SkipWithError("a save failed");
    vorla::emu::DestroyWindow(dialog);
    fs::remove_all(dir);
}
BENCHMARK(BM_SavePreset)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The saver's start-up reading of the settings on a file of the given megabytes: the presets file
// grown with comment lines. Each start runs in a process of its own; its peak resident size
// (the program's own few MB included) is reported.
void BM_SaverStartOnLargeFile(benchmark::State& state) {
    const fs::path dir = BenchDir("large");
    const long long bytes = state.range(0) << 20;
    {
        WritePresets(dir / "control.ini", 1000);
        std::ofstream out(dir / "control.ini", std::ios::binary | std::ios::app);
        const std::string line = "; " + std::string(98, 'x') + "\n";
        for (long long written = 0; written < bytes; written += static_cast<long long>(line.size()))
            out << line;
    }
    const double size = static_cast<double>(fs::file_size(dir / "control.ini"));
    long peakKb = 0;
    uint32_t numPts = 0;
    for (auto _ : state) {
        int report[2];
        if (pipe(report) != 0) state.SkipWithError("pipe");
        const pid_t child = fork();
        if (child == 0) {
            // A fresh process, so that its peak is the start-up's own and nothing of the benchmark's.
            dup2(report[1], 3);
            execl("/proc/self/exe", "profile_bench", "--load-settings", dir.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(report[1]); // so that the read ends when the child does, whatever it wrote
        long values[2] = {};
        if (read(report[0], values, sizeof values) != static_cast<ssize_t>(sizeof values))
            state.SkipWithError("the start-up process did not report");
        waitpid(child, nullptr, 0);
        close(report[0]);
        peakKb = values[0];
        numPts = static_cast<uint32_t>(values[1]);
    }
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1e3;
    state.counters["peak_per_file"] = static_cast<double>(peakKb) * 1e3 / size;
    state.counters["NumPts"] = numPts; // 3 when the file was read, 2 (the default) when it was refused
    fs::remove_all(dir);
}
BENCHMARK(BM_SaverStartOnLargeFile)->Arg(5)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// profile_bench --load-settings DIR: the saver's reading of the settings from DIR/control.ini, as
// at its start-up; writes its peak resident size (kB) and the NumPts read to descriptor 3.
int LoadSettingsAndReport(const char* dir) {
    vorla::emu::SetSettingsDirectory(dir);
    LoadResourceStrings();
    LoadSettings();
    // VmHWM belongs to this program's memory (ru_maxrss would carry the forking process's peak over).
    long peakKb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string field; status >> field;) {
        if (field == "VmHWM:") {
            status >> peakKb;
            break;
        }
        status.ignore(1 << 10, '\n');
    }
    const long values[2] = {peakKb, static_cast<long>(ImageParams.NumPts)};
    return write(3, values, sizeof values) == static_cast<ssize_t>(sizeof values) ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--load-settings") return LoadSettingsAndReport(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
