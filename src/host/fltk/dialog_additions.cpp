#include "host/fltk/dialog_additions.h"

#include "host/fltk/dialog_window.h"
#include "resources/resource_ids.h"
#include "settings/settings_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace vorla::host::fltk {
namespace {

// The links dialog's note names the browsers of its day and "URL files"; here the links go to the
// desktop's web browser through xdg-open.
constexpr const char LinksNote[] =
    "NOTE:  In order for the links here to work, you *must* have an internet browser";
constexpr const char LinksNoteHere[] =
    "NOTE:  The links open in your web browser, through xdg-open (of the xdg-utils package).";

} // namespace

std::string ToolTipFor(int controlId, const std::string& text) {
    if (controlId != IDC_TYPE_BOX && controlId != IDC_TYPE_SLIDER) return {};
    const SettingDescription& type = Setting(SettingId::Type);
    // The box shows the slider's position as a number; its name comes from the settings table.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return {};
    const long value = std::stol(text);
    if (value < type.low || value > type.high) return {};
    return std::string(type.label) + " " + text + ": " +
           type.choices[static_cast<size_t>(value - type.low)].label;
}

const char* DesktopWording(const char* resourceText) {
    if (resourceText != nullptr && std::strncmp(resourceText, LinksNote, sizeof LinksNote - 1) == 0)
        return LinksNoteHere;
    return resourceText;
}

bool ActOnClick(int controlId, const char* caption) {
    if (controlId != IDC_SET_PASSWORD) return false;
    std::string note = PasswordOwnerNote;
    note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    // The box is sized to its longest line: the note in three.
    for (const char* breakAfter : {"locker", "screen);"})
        if (size_t at = note.find(breakAfter); at != std::string::npos)
            note[at + std::strlen(breakAfter)] = '\n';
    ShowMessageBox(nullptr, (note + ".").c_str(), caption, MB_OK);
    return true;
}

} // namespace vorla::host::fltk
