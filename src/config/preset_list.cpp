// The preset list: named sets of seven control values in the setup dialog's combo box, stored in the
// settings section under SAVED_0, SAVED_1, ...; and the small operations on the effect buttons and
// the sliders that the setup dialog shares.
#include "config/config.h"
#include "base/wrap_math.h"
#include "settings/settings_store.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* BuiltInPresetTexts[] = {
    "Default ..... [2,27,4,20,5,1,4]",
    "Cats Eye ..... [2,13,2,10,5,1,2]",
    "Cockroach ..... [2,13,4,20,6,0,0]",
    "In And Out ..... [2,13,1,10,5,0,1]",
    "Ordered Interference ..... [2,12,3,10,5,0,1]",
    "Orion ..... [3,5,0,10,1,0,2]",
    "Stained Glass ..... [2,12,4,10,5,0,2]",
    "Supernova ..... [2,12,5,10,5,0,0]",
};

// The effect buttons in the order in which they are read and set, with their effect numbers.
struct EffectButton {
    int id;
    PaletteEffect effect;
};
constexpr EffectButton EffectButtons[] = {
    {IDC_RAMP, PaletteEffect::Ramp},     {IDC_FADE, PaletteEffect::Fade},
    {IDC_SMOOTH, PaletteEffect::Smooth}, {IDC_COARSE, PaletteEffect::Coarse},
    {IDC_RANDOM, PaletteEffect::Random},
};

constexpr const char ListOpening[] = " ..... [";

void PresetKey(int32_t index, char (&key)[24]) {
    std::snprintf(key, sizeof key, "SAVED_%d", static_cast<int>(index));
}

int SliderPos(HWND dialog, int slider) {
    return GetScrollPos(GetDlgItem(dialog, slider), SB_CTL);
}

// The text of combo item i into out (PresetTextMax + 1 characters); false when it cannot be read
// or would not fit.
bool ReadItem(HWND comboBox, LRESULT index, char (&out)[PresetTextMax + 1]) {
    LRESULT length = SendMessageA(comboBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length > PresetTextMax) return false;
    return SendMessageA(comboBox, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(out)) !=
           CB_ERR;
}

// Takes the next token: skips delimiters, then runs to the next delimiter (consumed) or the end of
// the text; nullptr when the text is exhausted. Consecutive delimiters thus count as one.
char* NextToken(char*& cursor, const char* delimiters) {
    cursor += std::strspn(cursor, delimiters);
    if (*cursor == '\0') return nullptr;
    char* token = cursor;
    cursor += std::strcspn(cursor, delimiters);
    if (*cursor != '\0') *cursor++ = '\0';
    return token;
}

} // namespace

int32_t ParsePresetNumber(const char* token) {
    while (*token == ' ' || (*token >= '\t' && *token <= '\r')) ++token;
    bool negative = false;
    if (*token == '+' || *token == '-') negative = *token++ == '-';
    int32_t n = 0;
    for (; *token >= '0' && *token <= '9'; ++token) n = WrapAdd(WrapMul(n, 10), *token - '0');
    return negative ? WrapNeg(n) : n;
}

// Random when no button is checked.
int32_t CheckedEffect(HWND dialog) {
    PaletteEffect effect = PaletteEffect::Random;
    for (const EffectButton& b : EffectButtons)
        if (IsDlgButtonChecked(dialog, b.id) == BST_CHECKED) effect = b.effect;
    return static_cast<int32_t>(effect);
}

void ShowEffect(HWND dialog, int32_t effect) {
    for (const EffectButton& b : EffectButtons)
        CheckDlgButton(dialog, b.id, effect == static_cast<int32_t>(b.effect) ? BST_CHECKED : BST_UNCHECKED);
}

void SetSlider(HWND dialog, int slider, int valueBox, int32_t value) {
    // The scroll bar holds the position within its range; the box shows the value as it came.
    SetScrollPos(GetDlgItem(dialog, slider), SB_CTL, value, TRUE);
    SetDlgItemInt(dialog, valueBox, static_cast<UINT>(value), FALSE);
}

std::span<const char* const> BuiltInPresets() {
    return BuiltInPresetTexts;
}

void AddBuiltInPresets(HWND comboBox) {
    for (const char* text : BuiltInPresetTexts)
        SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void FillPresetList(HWND comboBox) {
    for (int32_t i = 0;; ++i) {
        char key[24];
        PresetKey(i, key);
        char text[PresetTextMax + 1] = {};
        GetPrivateProfileStringA(SaverSettings.SettingsSection, key, "", text, sizeof text,
                                 SaverSettings.SettingsFileName);
        if (text[0] == '\0') {
            if (i == 0) AddBuiltInPresets(comboBox);
            return;
        }
        SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void SavePreset(HWND dialog) {
    char name[PresetTextMax + 1] = {};
    GetDlgItemTextA(dialog, IDC_PRESET_LIST, name, sizeof name);

    char list[128];
    int listLength = std::snprintf(list, sizeof list, "%s%d,%d,%d,%d,%d,%d,%d]", ListOpening,
                                   SliderPos(dialog, IDC_NUMPTS_SLIDER),
                                   SliderPos(dialog, IDC_DENSITY_SLIDER), SliderPos(dialog, IDC_TYPE_SLIDER),
                                   SliderPos(dialog, IDC_DELAY_SLIDER), SliderPos(dialog, IDC_TWEAK_SLIDER),
                                   IsDlgButtonChecked(dialog, IDC_SHIFTED) == BST_CHECKED ? 1 : 0,
                                   static_cast<int>(CheckedEffect(dialog)));
    if (listLength < 0 || listLength >= static_cast<int>(sizeof list)) return;

    // The whole text must stay within PresetTextMax characters, the size that the file and the
    // list give back: the name is cut, never the bracketed list.
    size_t nameRoom = static_cast<size_t>(PresetTextMax - listLength);
    size_t nameLength = std::strlen(name);
    if (nameLength > nameRoom) nameLength = nameRoom;

    char text[PresetTextMax + 1];
    std::snprintf(text, sizeof text, "%.*s%s", static_cast<int>(nameLength), name, list);
    SendMessageA(GetDlgItem(dialog, IDC_PRESET_LIST), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void DeletePreset(HWND dialog) {
    char prefix[PresetTextMax + 1] = {};
    GetDlgItemTextA(dialog, IDC_PRESET_LIST, prefix, sizeof prefix);
    if (prefix[0] == '\0') return; // an empty text names no preset
    HWND comboBox = GetDlgItem(dialog, IDC_PRESET_LIST);
    LRESULT index =
        SendMessageA(comboBox, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix));
    if (index != CB_ERR) SendMessageA(comboBox, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

bool RemovePresetKey(int32_t index) {
    char key[24];
    PresetKey(index, key);
    return WritePrivateProfileStringA(SaverSettings.SettingsSection, key, nullptr,
                                      SaverSettings.SettingsFileName) != FALSE;
}

namespace {
// Whether the stored list reaches index: its key holds a text (the list ends at the first missing
// or empty key).
bool StoredPresetAt(int32_t index) {
    char key[24];
    PresetKey(index, key);
    char text[2] = {};
    GetPrivateProfileStringA(SaverSettings.SettingsSection, key, "", text, sizeof text,
                             SaverSettings.SettingsFileName);
    return text[0] != '\0';
}
} // namespace

// Each key is replaced on its own, and the stored list ends at its first missing key, so a store cut
// short (the process killed between two writes) must never leave a gap or a shorter list: a list that
// grows is written from its end down, one that shrinks from its start up, and the key after its end
// is removed last. Between any two writes the file then holds every preset of the old list or of the
// new one (one may show twice for a moment), never fewer. The final keys are the same in any order.
DWORD StorePresetList(HWND dialog) {
    HWND comboBox = GetDlgItem(dialog, IDC_PRESET_LIST);
    LRESULT count = SendMessageA(comboBox, CB_GETCOUNT, 0, 0);
    if (count == CB_ERR) return ERROR_INVALID_PARAMETER;
    DWORD error = ERROR_SUCCESS;
    const bool shrinks = StoredPresetAt(static_cast<int32_t>(count));
    for (LRESULT n = 0; n < count; ++n) {
        const LRESULT i = shrinks ? n : count - 1 - n;
        char text[PresetTextMax + 1] = {};
        if (!ReadItem(comboBox, i, text)) continue;
        char key[24];
        PresetKey(static_cast<int32_t>(i), key);
        if (!WritePrivateProfileStringA(SaverSettings.SettingsSection, key, text,
                                        SaverSettings.SettingsFileName) &&
            error == ERROR_SUCCESS)
            error = FailureReason();
    }
    if (!RemovePresetKey(static_cast<int32_t>(count)) && error == ERROR_SUCCESS) error = FailureReason();
    return error;
}

namespace {
// The list read again from the file, as the dialog fills it when it opens; the edit field keeps
// the text the user typed.
void ReloadPresetList(HWND dialog) {
    char typed[PresetTextMax + 1] = {};
    GetDlgItemTextA(dialog, IDC_PRESET_LIST, typed, sizeof typed);
    HWND comboBox = GetDlgItem(dialog, IDC_PRESET_LIST);
    SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    FillPresetList(comboBox);
    SetDlgItemTextA(dialog, IDC_PRESET_LIST, typed);
}
} // namespace

// While the file holds no stored list, the dialog's own list (the built-ins, or nothing after the
// last preset was deleted) is the list the change applies to, as it always was.
void ChangeStoredPresets(HWND dialog, void (*change)(HWND dialog)) {
    const char* file = SaverSettings.SettingsFileName;
    const BOOL oneStep = BeginProfileUpdate(file);
    if (StoredPresetAt(0)) ReloadPresetList(dialog);
    change(dialog);
    DWORD error = StorePresetList(dialog);
    if (oneStep && !EndProfileUpdate(file) && error == ERROR_SUCCESS) error = FailureReason();
    if (error == ERROR_SUCCESS) return;
    ReloadPresetList(dialog);
    ReportSaveFailure(dialog, "presets", error);
}

void ApplyPreset(HWND dialog) {
    HWND comboBox = GetDlgItem(dialog, IDC_PRESET_LIST);
    LRESULT selected = SendMessageA(comboBox, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return;
    char text[PresetTextMax + 1] = {};
    if (!ReadItem(comboBox, selected, text)) return;

    // The name runs up to the first "["; the seven numbers follow. When the text holds fewer, the
    // controls of the missing numbers keep their state.
    char* cursor = text;
    if (NextToken(cursor, "[") == nullptr) return;
    for (const SettingSlider& s : SettingSliders) {
        const char* token = NextToken(cursor, ",");
        if (token == nullptr) return;
        SetSlider(dialog, s.slider, s.valueBox, ParsePresetNumber(token));
    }
    const char* shifted = NextToken(cursor, ",");
    if (shifted == nullptr) return;
    CheckDlgButton(dialog, IDC_SHIFTED, ParsePresetNumber(shifted) != 0 ? BST_CHECKED : BST_UNCHECKED);
    const char* effect = NextToken(cursor, "]");
    if (effect == nullptr) return;
    ShowEffect(dialog, ParsePresetNumber(effect));
}
