/*
 * Picks a scale from the desktop's settings and holds the one value that DialogFontFor reads as
 * each dialog control is built.
 */
#include "host/fltk/desktop_scale.h"

#include <cstdlib>
#include <cstring>

namespace vorla::host::fltk {
namespace {

double Scale = 1.0;

// A positive number at the start of text, else 0.
double Number(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && value > 0 ? value : 0;
}

// The value of "Xft.dpi:" in the resource text.
double XftDpi(const char* xrm) {
    if (!xrm) return 0;
    for (const char* line = xrm; line && *line;) {
        while (*line == ' ' || *line == '\t') ++line;
        if (std::strncmp(line, "Xft.dpi", 7) == 0) {
            const char* at = line + 7;
            while (*at == ' ' || *at == '\t') ++at;
            // A longer name that merely begins with "Xft.dpi" has no colon here, and the search
            // goes on.
            if (*at == ':') return Number(at + 1);
        }
        line = std::strchr(line, '\n');
        if (line) ++line;
    }
    return 0;
}

} // namespace

double DesktopScaleFrom(const char* gdkScale, const char* qtScaleFactor, const char* xrmString) {
    double scale = Number(gdkScale);
    if (scale == 0) scale = Number(qtScaleFactor);
    if (scale == 0) scale = XftDpi(xrmString) / 96.0;
    // "Xft.dpi: 144" gives 144 / 96 = 1.5. A GDK_SCALE of 8 ends as 1, without trying the other
    // sources.
    return scale >= 0.5 && scale <= 4 ? scale : 1.0;
}

void SetDialogScale(double scale) {
    Scale = scale;
}

double DialogScale() {
    return Scale;
}

} // namespace vorla::host::fltk
