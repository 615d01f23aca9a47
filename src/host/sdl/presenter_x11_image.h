// The CPU presenter's way for X11 true-colour visuals SDL's window surface does not know (30-bit
// displays and other channel layouts): see presenter_x11_image.cpp.
#pragma once

#include "host/sdl/presenter.h"

namespace vorla::host {

// Null (and *why set) when the window is not an X11 window or its visual is not true colour with
// channels of 5 to 16 bits in 32-bit pixels.
std::unique_ptr<Presenter> CreateX11ImagePresenter(SDL_Window* window, int width, int height,
                                                   std::string* why);

// Why a display of so few bits per pixel (or one through a colour map) cannot show the saver.
std::string TooFewColoursReason(int bitsPerPixel);
// Whether window's display (an X11 visual of fewer than 15 bits or a colour map, or such an SDL
// pixel format) cannot show a true-colour picture at all; *why then says so.
bool DisplayHasTooFewColours(SDL_Window* window, std::string* why);

} // namespace vorla::host
