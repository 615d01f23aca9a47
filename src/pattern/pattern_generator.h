// The pattern generator: a full-window 8-bit image of colour values 0-234 computed one row at a time
// from two to four random nodes and one of six pattern types, drawn from the top and mirrored from
// the bottom, held for the image duration and then replaced by the next image.
#pragma once

#include "palette/palette_animator.h"
#include "platform/win32.h"
#include "settings/image_params.h"

#include <cstdint>

constexpr int NodeSlots = 5;
// Colour value i is entry i of the animated palette: remainders that make a colour value are taken
// modulo this count.
constexpr int32_t ColourValueCount = AnimatedEntryCount;
constexpr DWORD BitmapInfoBytes = 1064; // BITMAPINFOHEADER + 256 four-byte colour table entries

struct Node {
    int32_t x;
    int32_t y;
    int32_t colour;
};

struct PatternGeneratorState {
    int16_t columns = 0; // pixels computed per row: width - 1
    int16_t rows = 0;    // rows computed per image: height - 1
    int32_t nodeCount = 0;
    int32_t imageDensity = 0;
    int32_t imageType = 0;
    uint32_t holdMs = 0;
    Node nodes[NodeSlots] = {};
    float freqX = 0.0f;
    float freqY = 0.0f;
    int32_t diagonal = 0;
    int32_t* columnTable = nullptr; // (width + 2) x 5: (x - node x)^2 at x * 5 + i
    int32_t* rowTable = nullptr;    // (height + 2) x 5: (y - node y)^2 at y * 5 + i
    uint8_t* rowBuffer = nullptr;   // the row being drawn; at least one full scan line
    BITMAPINFO* bitmapInfo = nullptr;
    int32_t rowCursor = 0;
    uint32_t imageComplete = 0;
    uint32_t holdUntil = 0;
    uint32_t tickInterval = 0;
    PaletteAnimator* animator = nullptr;
    uint32_t firstImageDone = 0;
    // All four blocks were obtained and prepared; without them no image is started and no step runs.
    uint32_t buffersReady = 0;
};

extern PatternGeneratorState PatternGenerator;

// Frees nothing: returns the state to its process-start values (tests).
void ResetPatternGenerator();

// Image setup.
void AllocateImageBuffers();
void FillPaletteIndexTable();
void NewImage();

// Row synthesis.
void SynthesiseRow();
int32_t DistanceValue(int32_t squaredDistance);

// Row drawing and the image cycle.
void GeneratorStep();
void BlackenWindow();
void TearDownGenerator();

// Settings as the generator uses them: the values read from the file are kept as they are in
// ImageParams and SaverSettings, and bounded here to the setup dialog's ranges, which the tables and
// divisors are made for.
int32_t BoundedNodeCount(int32_t numPts);  // 2-4
int32_t BoundedDensity(int32_t density);   // 1-100
uint32_t BoundedHoldMs(int32_t delay);     // (0-1000 s) x 1000
uint32_t BoundedPaletteMs(uint16_t tweak); // (1-1000 s) x 1000
