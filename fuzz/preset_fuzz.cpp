// Any preset text, chosen in the setup dialog's preset list (added to the list, or stored in the
// settings file and read when the dialog opens): applying it never fails, and every slider stays
// within its range.
#include "config/config.h"
#include "fresh_platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Feeds one preset text per input through the setup dialog and checks the sliders after each
// choice. The first byte picks the route and the rest is the text. A stored text must be in the
// settings file before the dialog is created, while a listed one can be added only afterwards. A
// slider out of range, or a dialog that does not open, aborts the process, which the fuzzer
// reports as a crash.
void ExpectSlidersInRange(HWND dialog, const std::string& text) {
    for (const SettingSlider& s : SettingSliders) {
        const int pos = vorla::emu::GetScrollPos(vorla::emu::GetDlgItem(dialog, s.slider), SB_CTL);
        if (pos < Setting(s.setting).low || pos > Setting(s.setting).high) {
            std::fprintf(stderr, "slider %d at %d after the preset \"%s\"\n", s.slider, pos, text.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FreshPlatform();
    if (size == 0) return 0;
    // The bytes 01 41 42 store "AB"; with 00 first, "AB" goes straight into the list.
    const bool stored = (bytes[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    text = text.substr(0, text.find('\0'));
    // A line break would end the value in the settings file.
    if (text.find_first_of("\r\n") != std::string::npos && stored)
        text = text.substr(0, text.find_first_of("\r\n"));

    vorla::emu::CreateScreen(64, 48, vorla::emu::DisplayMode::Palette8);
    const std::string file = FuzzSettingsDirectory() + "/control.ini";
    // The directory lasts for the whole process, so a file left by an earlier input would
    // otherwise be read here.
    std::remove(file.c_str());
    if (stored)
        vorla::emu::WritePrivateProfileStringA("Screen Saver.Vorla", "SAVED_0", text.c_str(), "control.ini");

    HWND dialog = vorla::emu::CreateDialogParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr,
                                                 ScreenSaverConfigureDialog, 0);
    if (dialog == nullptr) std::abort();
    HWND combo = vorla::emu::GetDlgItem(dialog, IDC_PRESET_LIST);
    if (!stored) vorla::emu::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const LRESULT count = vorla::emu::SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        vorla::emu::ChooseComboItem(dialog, IDC_PRESET_LIST, static_cast<int>(i));
        ExpectSlidersInRange(dialog, text);
    }
    vorla::emu::DestroyWindow(dialog);
    return 0;
}
