/*
 * Holds the single generator state that image setup, row synthesis and the image cycle share, and
 * bounds raw settings before use, turning seconds into milliseconds: a delay of 30 becomes 30000.
 */
#include "pattern/pattern_generator.h"
#include "settings/settings_table.h"

PatternGeneratorState PatternGenerator;

void ResetPatternGenerator() {
    PatternGenerator = PatternGeneratorState{};
}

int32_t BoundedNodeCount(int32_t numPts) {
    return BoundedSetting(SettingId::NumPts, numPts);
}
int32_t BoundedDensity(int32_t density) {
    return BoundedSetting(SettingId::Density, density);
}
uint32_t BoundedHoldMs(int32_t delay) {
    return static_cast<uint32_t>(BoundedSetting(SettingId::Delay, delay)) * 1000u;
}
uint32_t BoundedPaletteMs(uint16_t tweak) {
    return static_cast<uint32_t>(BoundedSetting(SettingId::Tweak, tweak)) * 1000u;
}
