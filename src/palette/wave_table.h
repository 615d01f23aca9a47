// The wave table that every colour is read from, the constant sine, and the wave generators.
#pragma once

#include "palette/palette_animator.h"

#include <cstdint>

// SineTable[i] = round(16382 * sin((i + 1) * pi_f / 1024)), pi_f being pi rounded to a float.
extern const int16_t SineTable[WaveLength];

void MakeTriangleWave();
void CopySineWave();
void MakeStepWave();
void AddSpikes(PaletteAnimator* animator);
void SmoothWave();
