// Presenting through X11 images of the window's own visual: the CPU lookup for true-colour visuals
// SDL's window surface does not know (30-bit displays and other channel layouts), and the X server's
// lookup through a colour map (--colour-map). See presenter_x11_image.cpp.
#pragma once

#include "present/presenter.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace vorla::host::x11 {

// The CPU lookup into images of window's visual; null (and *why set) when its visual is not true
// colour with channels of 5 to 16 bits in 32-bit pixels.
std::unique_ptr<present::Presenter> CreateX11ImagePresenter(Display* display, Window window, int width,
                                                            int height, std::string* why);

// The X server's lookup (--colour-map) for a window of a DirectColor visual that ColourMapVisualFits,
// whose colour map is cells, all of whose cells the saver may write (x11_window.h's
// OwnWindowColourMap): see presenter_x11_image.cpp. install also installs that map (full screen).
// Null (and *why set) when the window is not such a window or the server refuses the image.
std::unique_ptr<present::Presenter> CreateX11ColourMapPresenter(Display* display, Window window, int width,
                                                                int height, Colormap cells, bool install,
                                                                std::string* why);
// The id of a visual of display's default screen that can carry the X server's lookup (DirectColor,
// at least 256 cells, every channel 8 bits or more; the screen's own depth first), for a window to be
// created with; 0 (and *why set) when the screen has none.
unsigned long ColourMapVisualId(Display* display, std::string* why);

// Why a display of so few bits per pixel (or one through a colour map) cannot show the saver.
std::string TooFewColoursReason(int bitsPerPixel);
// Whether window's visual (fewer than 15 bits, or a colour map) cannot show a true-colour picture at
// all; *why then says so. False when the window's attributes cannot be read.
bool VisualHasTooFewColours(Display* display, Window window, std::string* why);

} // namespace vorla::host::x11
