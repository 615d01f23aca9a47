// What the Linux dialogs add to the resource's controls, where the resource was written for a
// Windows desktop: the pattern type's name beside its number, a word on passwords for "Set
// Password...", and the links dialog's note in this desktop's terms. The resource itself (and so the
// Windows dialog) is unchanged.
#pragma once

#include <string>

namespace vorla::host::fltk {

// The tooltip of a control, given its id and text; empty when it has none.
std::string ToolTipFor(int controlId, const std::string& text);

// The text a static control shows here for the resource's text.
const char* DesktopWording(const char* resourceText);

// What a click on this push button does beyond the dialog's own answer: true when it showed
// something of its own (over the dialog whose caption is given).
bool ActOnClick(int controlId, const char* caption);

} // namespace vorla::host::fltk
