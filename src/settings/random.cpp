/*
 * Keeps one process-wide state that each draw advances; after seed 1 the first draw returns
 * 2745024 >> 16 = 41.
 */
#include "settings/random.h"

RandomGenerator Random;

void SeedRandom(uint32_t seed) {
    Random.state = seed;
    Random.draws = 0;
}

int32_t RandomDraw() {
    Random.state = Random.state * 214013u + 2531011u;
    ++Random.draws;
    return static_cast<int32_t>((Random.state >> 16) & 0x7FFFu);
}

void ResetRandom() {
    Random = RandomGenerator{};
}
