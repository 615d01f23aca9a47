// Shared by the dialog area's files only: the state that dialogs and controls hang on their windows,
// and the window procedures that own it.
#pragma once

#include "platform/emu/dialog/item_list.h"
#include "platform/emu/win32_types.h"
#include "resources/resources.h"

#include <string>
#include <vector>

namespace vorla::emu::detail {

enum class ControlKind { Button, Edit, Static, ScrollBar, ComboBox, Other };

struct ControlState {
    ControlKind kind = ControlKind::Other;
    UINT check = BST_UNCHECKED; // buttons
    int min = 0;                // scroll bars: an empty range, as a new scroll bar control has
    int max = 0;
    int pos = 0;
    ItemList items;    // combo box list, in list order
    int selected = -1; // combo box selection, -1 for none
};

struct DialogState {
    DLGPROC proc = nullptr;
    const resources::DialogTemplate* resource = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
};

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The state of one of our controls or dialogs; nullptr for any other window.
ControlState* ControlOf(HWND window);
DialogState* DialogOf(HWND window);

// The kind of control a template's class name and style make.
ControlKind KindOfClass(const char* className);

// Text comparison of the list box: letters without regard to case.
int CompareIgnoringCase(const std::string& a, const std::string& b);
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix);

// The message boxes' handler and record back to their process-start state.
void ResetMessageBoxes();

} // namespace vorla::emu::detail

// Style bits that only the dialog area looks at.
#ifndef BS_TYPEMASK
#define BS_TYPEMASK 0x0000000FL
#endif
#ifndef BS_RADIOBUTTON
#define BS_RADIOBUTTON 0x00000004L
#endif
#ifndef SBS_VERT
#define SBS_VERT 0x0001L
#endif
