// The program's resources as data, for the emulated platform: the string table and the dialog
// templates. They are generated at build time from vorla.rc, the one source of truth that the
// Windows build compiles with windres.
#pragma once

#include <cstdint>
#include <span>

namespace vorla::resources {

struct StringResource {
    unsigned id;
    const char* text;
};

struct ControlTemplate {
    int id;                // -1 for IDC_STATIC
    const char* className; // "BUTTON", "EDIT", "SCROLLBAR", "STATIC", "COMBOBOX"
    const char* text;
    int x, y, cx, cy; // dialog units
    uint32_t style;   // full style, WS_CHILD | WS_VISIBLE and the statement's own defaults included
    uint32_t exStyle;
};

struct DialogTemplate {
    const char* name; // "WWWLINKS", or nullptr for a numbered dialog
    int id;           // 2003, or -1 for a named dialog
    int x, y, cx, cy;
    uint32_t style;
    uint32_t exStyle;
    const char* caption;
    const char* fontName;
    int fontSize;
    std::span<const ControlTemplate> controls;
};

std::span<const StringResource> StringTable();
std::span<const DialogTemplate> Dialogs();

// Finds a text of the string table; nullptr when there is none.
const char* FindString(unsigned id);
// Finds a dialog by the name or the MAKEINTRESOURCE number that DialogBoxParam gets.
const DialogTemplate* FindDialog(const char* nameOrId);

} // namespace vorla::resources
