// The setup dialog's procedure: loads and shows the settings, runs the five sliders, hands the
// preset buttons and the combo box's selection changes to the preset list, opens the web links, and
// on OK writes all eight settings (and stays open, saying why, when they could not be written).
#include "config/config.h"
#include "settings/settings_store.h"

#include <cstdint>

namespace {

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

    for (const SettingSlider& row : SettingSliders) {
        const SettingDescription& setting = Setting(row.setting);
        SetScrollRange(GetDlgItem(dialog, row.slider), SB_CTL, setting.low, setting.high, FALSE);
        SetSlider(dialog, row.slider, row.valueBox, SettingValue(row.setting));
    }
    ShowEffect(dialog, static_cast<int32_t>(SaverSettings.Effect));
    CheckDlgButton(dialog, IDC_SHIFTED, CheckState(SaverSettings.Shifted != 0));
    CheckDlgButton(dialog, IDC_PASSWORD_PROTECTED, CheckState(SaverSettings.PWProtected != 0));
    EnableWindow(GetDlgItem(dialog, IDC_SET_PASSWORD), SaverSettings.PWProtected != 0 ? TRUE : FALSE);
}

// Tweak keeps the low 16 bits of its slider's position; the value boxes are never read.
void AcceptDialog(HWND dialog) {
    for (const SettingSlider& row : SettingSliders)
        SetSettingValue(row.setting, SliderPos(dialog, row.slider));
    SetSettingValue(SettingId::PWProtected,
                    IsDlgButtonChecked(dialog, IDC_PASSWORD_PROTECTED) == BST_CHECKED ? 1 : 0);
    SetSettingValue(SettingId::Shifted, IsDlgButtonChecked(dialog, IDC_SHIFTED) == BST_CHECKED ? 1 : 0);
    SetSettingValue(SettingId::Effect, CheckedEffect(dialog));

    // The eight keys are one locked step, written at once where the platform can; the dialog ends
    // only when they were written, else the user is told and can try again or cancel.
    const char* file = SaverSettings.SettingsFileName;
    const BOOL oneStep = BeginProfileUpdate(file);
    DWORD error = WriteSettings();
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
    for (const SettingSlider& row : SettingSliders)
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
