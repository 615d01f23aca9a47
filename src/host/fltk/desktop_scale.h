// How large the desktop wants its windows' contents: 1 at 96 dots per inch, 2 on a HiDPI desktop.
// The setup dialog's font, and through its dialog units the whole template, follow it.
#pragma once

namespace vorla::host::fltk {

// GDK_SCALE when set (GTK desktops), else QT_SCALE_FACTOR (Qt desktops), else Xft.dpi / 96 from the
// X resources (xrmString: the RESOURCE_MANAGER text, or null); 1 when none says otherwise. Values
// outside 0.5 - 4 are taken as 1.
double DesktopScaleFrom(const char* gdkScale, const char* qtScaleFactor, const char* xrmString);

// The scale of the dialogs shown from now on (set once the display is open).
void SetDialogScale(double scale);
double DialogScale();

} // namespace vorla::host::fltk
