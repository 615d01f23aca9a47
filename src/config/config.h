// The configuration subsystem: the setup dialog (ScreenSaverConfigureDialog, declared with the
// screen saver library's interface), its preset list, the display-mode note, centring a window and
// the web-links dialog. The subsystem owns nothing beyond the dialogs' controls: what it shows and
// writes are the settings of the settings store.
#pragma once

#include "platform/win32.h"
#include "settings/settings_table.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

// Control ids of the setup dialog and the web-links dialog.
#include "resources/resource_ids.h"

// ---- setup dialog ----
// The five numeric settings' sliders and value boxes, in the order in which they are set up, read,
// refreshed and listed in a preset.
struct SettingSlider {
    SettingId setting;
    int slider;
    int valueBox;
};
inline constexpr SettingSlider SettingSliders[] = {
    {SettingId::NumPts, IDC_NUMPTS_SLIDER, IDC_NUMPTS_BOX},
    {SettingId::Density, IDC_DENSITY_SLIDER, IDC_DENSITY_BOX},
    {SettingId::Type, IDC_TYPE_SLIDER, IDC_TYPE_BOX},
    {SettingId::Delay, IDC_DELAY_SLIDER, IDC_DELAY_BOX},
    {SettingId::Tweak, IDC_TWEAK_SLIDER, IDC_TWEAK_BOX},
};
// The controls are the dialog resource's; which settings have a slider is the settings table's.
static_assert(
    [] {
        size_t row = 0;
        for (const SettingDescription& s : Settings) {
            if (s.widget != SettingWidget::Slider) continue;
            if (row == std::size(SettingSliders) || SettingSliders[row].setting != s.id) return false;
            ++row;
        }
        return row == std::size(SettingSliders);
    }(),
    "a slider for each setting the table gives one, in the table's order");

// Sets every value box to its slider's current position.
void ShowSliderValues(HWND dialog);

// ---- preset list (combo box IDC_PRESET_LIST) ----
// A preset text holds at most this many characters.
constexpr int PresetTextMax = 255;

// The presets the list shows while none is stored: "Name ..... [NumPts,Density,Type,Delay,Tweak,
// Shifted,Effect]", in the order they are added.
std::span<const char* const> BuiltInPresets();
void FillPresetList(HWND comboBox);
void AddBuiltInPresets(HWND comboBox);
void SavePreset(HWND dialog);
void DeletePreset(HWND dialog);
// Stores the whole list; ERROR_SUCCESS, or the reason the first key that failed was not written.
DWORD StorePresetList(HWND dialog);
// One Save Selection or Delete Selection (change is SavePreset or DeletePreset) applied to the list
// as it is stored now, so that two dialogs lose none of each other's presets: under the settings
// file's lock the stored list is read again (when the file holds one), the change made and the whole
// list stored. When the store fails the user is told, and the list shows what the file holds.
void ChangeStoredPresets(HWND dialog, void (*change)(HWND dialog));
// False when the key could not be removed (GetLastError says why).
bool RemovePresetKey(int32_t index);
void ApplyPreset(HWND dialog);
int32_t CheckedEffect(HWND dialog);
void ShowEffect(HWND dialog, int32_t effect);
void SetSlider(HWND dialog, int slider, int valueBox, int32_t value);

// Reads a preset number as the list has always read it: leading white space, one optional sign,
// decimal digits up to the first other character, wrapping in 32 bits; no digits give 0.
int32_t ParsePresetNumber(const char* token);

// ---- failed saves ----
// Tells the user that what (a text such as "settings") could not be saved: a message box over the
// dialog naming the settings file and the reason, the text of error (a GetLastError code).
void ReportSaveFailure(HWND dialog, const char* what, DWORD error);
// The error of the call that just failed, never ERROR_SUCCESS.
DWORD FailureReason();

// ---- display-mode note ----
void ShowDisplayModeNote(HWND textBox);
// The note for a display of bitsPerPixel bits in planes colour planes, into out (size bytes).
void FormatDisplayModeNote(int bitsPerPixel, int planes, char* out, size_t size);

// ---- centring and the web-links dialog ----
void CentreWindowOver(HWND window, HWND reference);
INT_PTR ShowWebLinksDialog(HWND parent);
INT_PTR CALLBACK WebLinksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the internet shortcut for address and asks the shell to open it: the shell's result, or 0
// when nothing was opened.
INT_PTR OpenWebLink(const char* address);

// The four pages of the web-links dialog (settings of the build).
const char* WebLinkAddress(int buttonId);
