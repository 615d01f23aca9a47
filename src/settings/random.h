// The process-wide random number generator: a linear congruential generator whose every draw sets
// state <- state * 214013 + 2531011 (mod 2^32) and returns bits 16-30 of the new state (0-32767).
// All random choices of the pattern generator and the palette animator draw from it, in a fixed
// order, so a seed and the settings decide every picture.
#pragma once

#include <cstdint>

struct RandomGenerator {
    uint32_t state = 0;
    uint64_t draws = 0; // draws made since the last seeding (for tests and diagnostics)
};

extern RandomGenerator Random;

void SeedRandom(uint32_t seed);
// One draw, 0-32767.
int32_t RandomDraw();
// Process-start state (tests).
void ResetRandom();
