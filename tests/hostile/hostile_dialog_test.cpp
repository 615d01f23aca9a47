// The setup dialog opened on every hostile settings file of the corpus (and on one with megabyte
// lines made here): it initialises, takes a few scroll events, applies every preset of its list and
// writes the eight settings on OK, without a crash, without growing without bound, and leaving every
// setting as plain unsigned decimal text.
#include "config/config.h"
#include "platform/win32.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The settings that OK must leave as plain numbers; the test reads each of them back after the
// dialog closes. Presets lie beside them under SAVED_0, SAVED_1 and so on.
const char* const Keys[] = {"NumPts", "Density", "Type",        "Delay",
                            "Effect", "Tweak",   "PWProtected", "Shifted"};

std::string ReadKey(const char* key) {
    char text[300] = {};
    vorla::emu::GetPrivateProfileStringA("Screen Saver.Vorla", key, "<none>", text, sizeof text,
                                         "control.ini");
    return text;
}

// Accepts only the canonical form of a 32-bit unsigned number: "0" and "4294967295" pass, while
// "", "-5", "007" and "4294967296" fail. The limit of ten characters comes first so that stoull,
// which throws on overflow, never sees more than 9999999999.
bool UnsignedDecimal(const std::string& text) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return std::stoull(text) <= 0xFFFFFFFFull;
}

// Linux gives ru_maxrss in kilobytes. It is the high-water mark of the whole process and never
// falls, so a reading after one file also covers the files before it.
long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sorted because directory_iterator gives no fixed order; the generated file always comes last.
// The scratch folder must exist already, which SetUp sees to.
std::vector<fs::path> HostileFiles(const fs::path& scratch) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(VORLA_HOSTILE_CORPUS))
        if (e.path().extension() == ".ini") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // Kept beside the settings folder, not in it, since the test later expects control.ini to be
    // the only entry there.
    const fs::path big = scratch / "megabyte_lines.ini";
    {
        // Each run is 1 << 20 = 1048576 characters long. The inner block closes the stream, so the
        // whole text is on disk before the test copies the file.
        std::ofstream out(big, std::ios::binary);
        out << "[Screen Saver.Vorla]\nNumPts=" << std::string(1 << 20, '9')
            << "\nDensity=" << std::string(1 << 20, 'A') << "\nSAVED_0=" << std::string(1 << 20, '[')
            << "\nSAVED_1=X ..... [" << std::string(1 << 20, ',')
            << "]\nSAVED_2=" << std::string(1 << 20, 'x') << " ..... [4,1,6,0,1,1,3]\n";
    }
    files.push_back(big);
    return files;
}

} // namespace

class HostileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders; remove_all clears what an earlier process with the same id may have left.
        root_ = fs::temp_directory_path() / ("vorla-hostile-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "settings");
    }
    void TearDown() override {
        vorla::emu::ResetDialogModel();
        vorla::emu::ResetUser();
        vorla::emu::ResetGdi();
        vorla::emu::ResetKernel();
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(HostileDialogTest, EveryHostileFileOpensTheSetupDialogAndSavesCleanSettings) {
    const std::vector<fs::path> files = HostileFiles(root_);
    // The count includes the generated file, so the corpus must supply at least nine. Without this
    // floor an empty corpus would pass with nothing tested.
    ASSERT_GE(files.size(), 10u);
    int survived = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Every file starts from reset emulator and settings state, so a failure belongs to the
        // file named in the trace and not to the one before it.
        vorla::emu::ResetDialogModel();
        vorla::emu::ResetUser();
        vorla::emu::ResetGdi();
        vorla::emu::ResetKernel();
        ResetSettingsStore();
        vorla::emu::SetSettingsDirectory((root_ / "settings").string());
        vorla::emu::CreateScreen(640, 480, vorla::emu::DisplayMode::Palette8);
        // Overwriting is needed from the second file on, because control.ini is still there from
        // the previous round.
        fs::copy_file(file, root_ / "settings" / "control.ini", fs::copy_options::overwrite_existing);

        int presets = 0;
        // Only registers the user's actions; they run while DialogBoxParamA below has the dialog
        // open. The lambda counts into presets by reference, so both must stay in the same round.
        vorla::emu::SetModalLoop([&](HWND dialog) {
            for (int id : {IDC_NUMPTS_SLIDER, IDC_DENSITY_SLIDER, IDC_TYPE_SLIDER, IDC_DELAY_SLIDER,
                           IDC_TWEAK_SLIDER}) {
                vorla::emu::ScrollBarAction(dialog, id, SB_LINERIGHT);
                vorla::emu::ScrollBarAction(dialog, id, SB_PAGELEFT);
                // Thumb positions far outside any sensible range on both sides: 1 << 30 is
                // 1073741824, and -5 lies below zero.
                vorla::emu::ScrollBarAction(dialog, id, SB_THUMBTRACK, 1 << 30);
                vorla::emu::ScrollBarAction(dialog, id, SB_THUMBPOSITION, -5);
            }
            HWND combo = vorla::emu::GetDlgItem(dialog, IDC_PRESET_LIST);
            const LRESULT count = vorla::emu::SendMessageA(combo, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i, ++presets)
                vorla::emu::ChooseComboItem(dialog, IDC_PRESET_LIST, static_cast<int>(i));
            // Saving right after a choice names the new preset after the chosen item's whole text;
            // a name far longer than a preset text may be is typed too.
            vorla::emu::ClickButton(dialog, IDC_SAVE_PRESET);
            vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, std::string(1000, 'N').c_str());
            vorla::emu::ClickButton(dialog, IDC_SAVE_PRESET);
            // Names that look like paths or formats are only texts of the settings file.
            for (const char* name : {"../../../../tmp/vorla-evil", "/etc/passwd", "%s%n%x"}) {
                vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, name);
                vorla::emu::ClickButton(dialog, IDC_SAVE_PRESET);
            }
            vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, "/etc");
            vorla::emu::ClickButton(dialog, IDC_DELETE_PRESET);
            // OK comes last, so the values saved are those left after all the scrolling, choosing,
            // saving and deleting above.
            vorla::emu::ClickButton(dialog, IDOK);
        });
        const INT_PTR result = vorla::emu::DialogBoxParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr,
                                                           ScreenSaverConfigureDialog, 0);
        EXPECT_EQ(result, IDOK);
        EXPECT_GT(presets, 0);
        // EXPECT macros report a failure but return nothing to count with, so clean repeats the
        // result, key and folder conditions for the tally of survivors.
        bool clean = result == IDOK;
        for (const char* key : Keys) {
            const std::string text = ReadKey(key);
            EXPECT_TRUE(UnsignedDecimal(text)) << key << "=" << text.substr(0, 40);
            clean = clean && UnsignedDecimal(text);
        }
        EXPECT_LT(PeakResidentKb(), 1024 * 1024) << "peak memory grew past 1 GB";
        // Presets are read from SAVED_0 upwards until the first missing number.
        for (int i = 0; ReadKey(("SAVED_" + std::to_string(i)).c_str()) != "<none>"; ++i)
            EXPECT_LE(ReadKey(("SAVED_" + std::to_string(i)).c_str()).size(), size_t{PresetTextMax}) << i;
        std::vector<std::string> names;
        // A preset name such as "../../../../tmp/vorla-evil" must not turn into a file; an
        // additional entry in this folder would show here.
        for (const auto& e : fs::directory_iterator(root_ / "settings")) names.push_back(e.path().filename());
        const bool onlyTheFile = names.size() == 1 && names[0] == "control.ini";
        EXPECT_TRUE(onlyTheFile) << "the settings directory holds only its file, not " << names.size()
                                 << " entries";
        clean = clean && onlyTheFile;
        if (clean) ++survived;
    }
    std::printf("hostile settings files: the setup dialog survived %d of %zu\n", survived, files.size());
    EXPECT_EQ(survived, static_cast<int>(files.size()));
}
