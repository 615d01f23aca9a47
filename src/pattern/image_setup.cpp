// Buffers and bitmap header (once per saver start) and the start of every image: nodes, distance
// tables and the palette animator's configuration. The order of the random draws decides the picture.
#include "pattern/pattern_generator.h"
#include "base/wrap_math.h"
#include "settings/random.h"
#include "settings/saver_shell.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

#include <cmath>

namespace {

constexpr float FrequencyUnit = 1.0f / 32767.0f; // 3.0518509447574615e-05
constexpr float DensityUnit = 0.02f;             // 0.019999999552965164
constexpr float FadeBase = 0.6f;
constexpr float FadeSpread = 0.2f;

template <typename T> T* AllocateZeroed(SIZE_T bytes) {
    return reinterpret_cast<T*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes));
}

// A draw scaled to 0 .. imageDensity / 50, evaluated in double and rounded to float once.
float FrequencyFactor(int32_t r, int32_t imageDensity) {
    return static_cast<float>((static_cast<double>(r) * static_cast<double>(FrequencyUnit)) *
                              (static_cast<double>(imageDensity) * static_cast<double>(DensityUnit)));
}

// r mod n for node placement; a window without an image area (n < 1) places every node at 0.
int32_t PlaceWithin(int32_t r, int32_t n) {
    return n > 0 ? r % n : 0;
}

int32_t Square(int32_t d) {
    return WrapMul(d, d);
}

} // namespace

void FillPaletteIndexTable() {
    auto* base = reinterpret_cast<uint8_t*>(PatternGenerator.bitmapInfo);
    auto* table = reinterpret_cast<WORD*>(base + PatternGenerator.bitmapInfo->bmiHeader.biSize);
    for (int i = 0; i < ColourValueCount; ++i) table[i] = static_cast<WORD>(i);
}

void AllocateImageBuffers() {
    PatternGeneratorState& g = PatternGenerator;
    const int32_t width = ImageParams.width;
    const int32_t height = ImageParams.height;
    g.columns = static_cast<int16_t>(WrapSub(width, 1));
    g.rows = static_cast<int16_t>(WrapSub(height, 1));

    // A scan line of an 8-bit bitmap is biWidth bytes rounded up to a multiple of four; the row
    // buffer holds that, and never less than width + 2.
    const int64_t w = width > 0 ? width : 0;
    const int64_t h = height > 0 ? height : 0;
    const int64_t scanLine = (w + 3) / 4 * 4;
    const int64_t rowBytes = scanLine > w + 2 ? scanLine : w + 2;

    g.columnTable = AllocateZeroed<int32_t>(static_cast<SIZE_T>((w + 2) * NodeSlots * sizeof(int32_t)));
    g.rowTable = AllocateZeroed<int32_t>(static_cast<SIZE_T>((h + 2) * NodeSlots * sizeof(int32_t)));
    g.rowBuffer = AllocateZeroed<uint8_t>(static_cast<SIZE_T>(rowBytes));
    g.bitmapInfo = AllocateZeroed<BITMAPINFO>(BitmapInfoBytes);
    if (!g.columnTable || !g.rowTable || !g.rowBuffer || !g.bitmapInfo) {
        // The blocks that were obtained stay with the generator; the teardown frees them.
        OutputDebugStringA("Could not allocate buffers");
        return;
    }

    BITMAPINFOHEADER& header = g.bitmapInfo->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = g.columns + 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biSizeImage = 0;
    header.biClrUsed = ColourValueCount;
    header.biClrImportant = 0;
    FillPaletteIndexTable();
    g.holdUntil = GetTickCount();
    g.buffersReady = 1;
}

void NewImage() {
    PatternGeneratorState& g = PatternGenerator;
    if (!g.buffersReady) return;

    const int32_t numPts = BoundedNodeCount(ImageParams.NumPts);
    const int32_t density = BoundedDensity(ImageParams.Density);
    g.nodeCount = numPts;
    g.imageDensity = density;
    g.imageType = ImageParams.Type;
    g.holdMs = BoundedHoldMs(ImageParams.Delay);

    if (!g.firstImageDone) g.animator = CreatePaletteAnimator(SaverShell.SaverDC);
    PaletteAnimator* animator = g.animator;
    if (animator) {
        SetPaletteDuration(animator, BoundedPaletteMs(SaverSettings.Tweak));
        SetShifted(animator, static_cast<uint32_t>(SaverSettings.Shifted));
    }

    if (g.imageType >= static_cast<int32_t>(PatternType::Random)) {
        g.nodeCount = RandomDraw() % (numPts - 1) + 2;
        g.imageDensity = (RandomDraw() % density) * 5 + 5;
        g.imageType = RandomDraw() % DrawnPatternTypeCount;
    }

    const int32_t rx = RandomDraw();
    g.freqX = FrequencyFactor(rx, g.imageDensity);
    const int32_t ry = RandomDraw();
    g.freqY = FrequencyFactor(ry, g.imageDensity);

    const double rows = g.rows;
    const double columns = g.columns;
    g.diagonal = TruncateToInt32(std::sqrt(rows * rows + columns * columns));

    for (int32_t i = 0; i < g.nodeCount; ++i) {
        g.nodes[i].x = PlaceWithin(RandomDraw(), g.columns);
        g.nodes[i].y = PlaceWithin(RandomDraw(), g.rows);
        g.nodes[i].colour = RandomDraw() % ColourValueCount;
    }
    for (int32_t y = 0; y < g.rows; ++y)
        for (int32_t i = 0; i < g.nodeCount; ++i) g.rowTable[y * NodeSlots + i] = Square(y - g.nodes[i].y);
    for (int32_t x = 0; x < g.columns; ++x)
        for (int32_t i = 0; i < g.nodeCount; ++i) g.columnTable[x * NodeSlots + i] = Square(x - g.nodes[i].x);

    if (animator) {
        if (!g.firstImageDone) SelectEffect(animator, SaverSettings.Effect, animator->shifted);
        SetFadeFactor(animator, FadeBase, FadeSpread);
        SetWaveDensity(animator, static_cast<int16_t>(g.imageDensity));
        if (!g.firstImageDone) NewPalette(animator);
    }

    g.firstImageDone = 1;
    g.imageComplete = 0;
    const int32_t r = RandomDraw();
    g.rowCursor = 0;
    g.tickInterval = 20u + static_cast<uint32_t>(r % 30);
}
