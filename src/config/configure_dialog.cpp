// The setup dialog's procedure: loads and shows the settings, runs the five sliders, hands the
// preset buttons and the combo box's selection changes to the preset list, opens the web links, and
// on OK writes all eight settings (and stays open, saying why, when they could not be written).
#include "config/config.h"
#include "saver/settings_store.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// A slider, its value box and its range, in the order in which they are set up, read and refreshed.
struct SliderRow {
    int slider;
    int valueBox;
    int min;
    int max;
};
constexpr SliderRow kSliders[] = {
    {IDC_NUMPTS_SLIDER, IDC_NUMPTS_BOX, 2, 4},  {IDC_DENSITY_SLIDER, IDC_DENSITY_BOX, 1, 100},
    {IDC_TYPE_SLIDER, IDC_TYPE_BOX, 0, 6},      {IDC_DELAY_SLIDER, IDC_DELAY_BOX, 0, 1000},
    {IDC_TWEAK_SLIDER, IDC_TWEAK_BOX, 1, 1000},
};

int SliderPos(HWND dialog, int slider) {
    return GetScrollPos(GetDlgItem(dialog, slider), SB_CTL);
}

UINT CheckState(bool on) {
    return on ? BST_CHECKED : BST_UNCHECKED;
}

void InitialiseDialog(HWND dialog) {
    LoadResourceStrings();
    LoadSettings();
    FillPresetList(GetDlgItem(dialog, IDC_PRESET_LIST));
    ShowDisplayModeNote(GetDlgItem(dialog, IDC_DISPLAY_NOTE));

    const int32_t values[] = {ImageParams.NumPts, ImageParams.Density, ImageParams.Type, ImageParams.Delay,
                              static_cast<int32_t>(SaverSettings.Tweak)};
    for (size_t i = 0; i < std::size(kSliders); ++i) {
        const SliderRow& row = kSliders[i];
        SetScrollRange(GetDlgItem(dialog, row.slider), SB_CTL, row.min, row.max, FALSE);
        SetSlider(dialog, row.slider, row.valueBox, values[i]);
    }
    ShowEffect(dialog, static_cast<int32_t>(SaverSettings.Effect));
    CheckDlgButton(dialog, IDC_SHIFTED, CheckState(SaverSettings.Shifted != 0));
    CheckDlgButton(dialog, IDC_PASSWORD_PROTECTED, CheckState(SaverSettings.PWProtected != 0));
    EnableWindow(GetDlgItem(dialog, IDC_SET_PASSWORD), SaverSettings.PWProtected != 0 ? TRUE : FALSE);
}

void AcceptDialog(HWND dialog) {
    ImageParams.NumPts = SliderPos(dialog, IDC_NUMPTS_SLIDER);
    ImageParams.Density = SliderPos(dialog, IDC_DENSITY_SLIDER);
    ImageParams.Type = SliderPos(dialog, IDC_TYPE_SLIDER);
    ImageParams.Delay = SliderPos(dialog, IDC_DELAY_SLIDER);
    SaverSettings.Tweak = static_cast<uint16_t>(SliderPos(dialog, IDC_TWEAK_SLIDER));
    SaverSettings.PWProtected = IsDlgButtonChecked(dialog, IDC_PASSWORD_PROTECTED) == BST_CHECKED ? 1 : 0;
    SaverSettings.Shifted = IsDlgButtonChecked(dialog, IDC_SHIFTED) == BST_CHECKED ? 1 : 0;
    SaverSettings.Effect = static_cast<uint16_t>(CheckedEffect(dialog));

    // The eight keys are one locked step, written at once where the platform can; the dialog ends
    // only when they were written, else the user is told and can try again or cancel.
    const char* file = SaverSettings.SettingsFileName;
    const char* section = SaverSettings.SettingsSection;
    const BOOL oneStep = BeginProfileUpdate(file);
    DWORD error = ERROR_SUCCESS;
    auto write = [&](const char* key, uint32_t value) {
        if (!WriteSetting(file, section, key, value) && error == ERROR_SUCCESS) error = FailureReason();
    };
    write("NumPts", static_cast<uint32_t>(ImageParams.NumPts));
    write("Density", static_cast<uint32_t>(ImageParams.Density));
    write("Type", static_cast<uint32_t>(ImageParams.Type));
    write("Delay", static_cast<uint32_t>(ImageParams.Delay));
    write("Effect", SaverSettings.Effect);
    write("Tweak", SaverSettings.Tweak);
    write(SaverSettings.PasswordKeyName, static_cast<uint32_t>(SaverSettings.PWProtected));
    write("Shifted", static_cast<uint32_t>(SaverSettings.Shifted));
    if (oneStep && !EndProfileUpdate(file) && error == ERROR_SUCCESS) error = FailureReason();
    if (error != ERROR_SUCCESS) {
        ReportSaveFailure(dialog, "settings", error);
        return;
    }
    EndDialog(dialog, 1);
}

// A page step moves one unit, as a line step does; while the thumb is dragged nothing moves.
void ScrollSlider(HWND dialog, HWND slider, WPARAM wParam) {
    int pos = GetScrollPos(slider, SB_CTL);
    int min = 0;
    int max = 0;
    GetScrollRange(slider, SB_CTL, &min, &max);
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        pos = pos - 1;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        pos = pos + 1;
        break;
    case SB_THUMBPOSITION:
        pos = static_cast<int>(HIWORD(wParam));
        break;
    case SB_LEFT:
        pos = min;
        break;
    case SB_RIGHT:
        pos = max;
        break;
    default:
        break; // SB_THUMBTRACK, SB_ENDSCROLL and unknown codes
    }
    if (pos < min) pos = min;
    if (pos > max) pos = max;
    SetScrollPos(slider, SB_CTL, pos, TRUE);
    ShowSliderValues(dialog);
}

} // namespace

void ShowSliderValues(HWND dialog) {
    for (const SliderRow& row : kSliders)
        SetDlgItemInt(dialog, row.valueBox, static_cast<UINT>(SliderPos(dialog, row.slider)), FALSE);
}

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitialiseDialog(dialog);
        return 1; // the platform focuses the first tab stop, OK
    case WM_COMMAND:
        // The preset list's selection change is recognised by its code alone; every other test
        // compares the whole wParam, so only a button's click notification (code 0) matches.
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            ApplyPreset(dialog);
            return 0;
        }
        switch (wParam) {
        case IDOK:
            AcceptDialog(dialog);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return 1;
        case IDC_WWW:
            ShowWebLinksDialog(dialog);
            return 0;
        case IDC_SAVE_PRESET:
            ChangeStoredPresets(dialog, SavePreset);
            return 0;
        case IDC_DELETE_PRESET:
            ChangeStoredPresets(dialog, DeletePreset);
            return 0;
        default:
            return 0;
        }
    case WM_HSCROLL:
        ScrollSlider(dialog, reinterpret_cast<HWND>(lParam), wParam);
        return 0;
    default:
        return 0;
    }
}
