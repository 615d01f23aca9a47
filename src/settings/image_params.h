// The image parameters: the saver window's client size (stored by the start-up) and the four
// settings that shape an image (stored by LoadSettings). Read by NewImage at every image. The block
// is the pattern generator's input but is filled by the saver shell, so it is held with the
// settings, below both.
#pragma once

#include <cstdint>

struct ImageParamsBlock {
    int32_t width = 0;
    int32_t height = 0;
    int32_t NumPts = 0;
    int32_t Density = 0;
    int32_t Type = 0;
    int32_t Delay = 0;
};

extern ImageParamsBlock ImageParams;
