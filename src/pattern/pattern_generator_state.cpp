#include "pattern/pattern_generator.h"

#include <algorithm>

PatternGeneratorState PatternGenerator;

void ResetPatternGenerator() {
    PatternGenerator = PatternGeneratorState{};
}

int32_t BoundedNodeCount(int32_t numPts) {
    return std::clamp<int32_t>(numPts, 2, 4);
}
int32_t BoundedDensity(int32_t density) {
    return std::clamp<int32_t>(density, 1, 100);
}
uint32_t BoundedHoldMs(int32_t delay) {
    return static_cast<uint32_t>(std::clamp<int32_t>(delay, 0, 1000)) * 1000u;
}
uint32_t BoundedPaletteMs(uint32_t tweak) {
    return std::clamp<uint32_t>(tweak, 1u, 1000u) * 1000u;
}
