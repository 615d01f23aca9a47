// The CPU presenter's lookup: every pixel becomes its palette entry's colour, whatever the frame's
// size, the row range, the output's alignment, the way (kernel) and whether the work is split over
// threads. Every kernel is compared with a plain lookup; those the processor lacks are skipped.
#include "present/recolour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vorla::present::RecolourKernel;

struct Shape {
    int width, height, firstRow, lastRow, dstOffsetPixels;
};

// A palette whose four bytes differ per entry and from each other (a mixed-up plane shows).
void MakeTable(uint32_t table[256]) {
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i ^ 0x5A), static_cast<BYTE>(255 - i), 7};
    vorla::present::BuildArgbTable(palette, table);
}

// Re-colours the shape with `recolour` and checks every pixel, and that nothing beyond a row is
// written.
template <typename Recolour> void Check(const Shape& c, const std::string& way, Recolour recolour) {
    uint32_t table[256];
    MakeTable(table);
    std::vector<uint8_t> indices(static_cast<size_t>(c.width) * c.height);
    uint32_t state = 12345;
    for (auto& i : indices) i = static_cast<uint8_t>((state = state * 214013u + 2531011u) >> 16);
    const int pitchPixels = c.width + c.dstOffsetPixels + 5;
    const int rows = c.lastRow - c.firstRow;
    std::vector<uint32_t> out(static_cast<size_t>(pitchPixels) * rows + c.dstOffsetPixels, 0xDEADBEEFu);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + c.dstOffsetPixels);
    recolour(indices.data(), c.width, c.width, c.firstRow, c.lastRow, table, dst, pitchPixels * 4);
    long wrong = 0, touched = 0;
    for (int y = 0; y < rows; ++y) {
        const uint32_t* row = out.data() + c.dstOffsetPixels + static_cast<size_t>(y) * pitchPixels;
        for (int x = 0; x < c.width; ++x)
            wrong += row[x] != table[indices[static_cast<size_t>(c.firstRow + y) * c.width + x]];
        for (int x = c.width; x < pitchPixels - c.dstOffsetPixels && y + 1 < rows; ++x)
            touched += row[x] != 0xDEADBEEFu;
    }
    EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " " << way;
    EXPECT_EQ(touched, 0) << c.width << "x" << c.height << " " << way
                          << ": pixels beyond the row were written";
}

TEST(SdlRecolour, TableIsOpaqueArgb) {
    uint32_t table[256];
    MakeTable(table);
    EXPECT_EQ(table[0], 0xFF005AFFu);
    EXPECT_EQ(table[255], 0xFFFFA500u);
}

// The default: the default kernel, split over workers beyond 5K.
TEST(SdlRecolour, EveryPixelTakesItsEntrysColourThreaded) {
    const Shape shapes[] = {
        {7, 3, 0, 3, 0},          {640, 480, 100, 101, 1},  {1920, 1080, 0, 1080, 0},
        {2563, 1441, 0, 1441, 1}, {3840, 2160, 0, 2160, 0}, {3843, 2163, 1, 2162, 5},
        {5121, 2881, 0, 2881, 0}, {5123, 2883, 1, 2882, 5},
    };
    for (const Shape& c : shapes) Check(c, "threaded", vorla::present::RecolourRows);
}

class RecolourKernelTest : public testing::TestWithParam<int> {};

// Each kernel on the calling thread: widths below, at and around each kernel's step (8, 16, 64
// pixels), every output alignment of a pixel up to a 64-byte line, and whole frames.
TEST_P(RecolourKernelTest, EveryPixelTakesItsEntrysColour) {
    const auto kernel = static_cast<vorla::present::RecolourKernel>(GetParam());
    if (!vorla::present::RecolourKernelAvailable(kernel))
        GTEST_SKIP() << vorla::present::RecolourKernelName(kernel) << " is not on this processor";
    std::vector<Shape> shapes = {{1, 1, 0, 1, 0},         {7, 3, 0, 3, 0},       {15, 2, 0, 2, 1},
                                 {17, 2, 0, 2, 3},        {63, 2, 0, 2, 0},      {65, 3, 1, 3, 7},
                                 {130, 9, 2, 9, 3},       {1921, 40, 0, 40, 15}, {1920, 1080, 0, 1080, 0},
                                 {2560, 1440, 3, 1437, 3}};
    for (int offset = 0; offset < 16; ++offset) shapes.push_back({200, 3, 0, 3, offset});
    const std::string way = vorla::present::RecolourKernelName(kernel);
    for (const Shape& c : shapes)
        Check(c, way,
              [kernel](const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                       const uint32_t* table, uint8_t* dst, int dstPitch) {
                  vorla::present::RecolourRowsWith(kernel, src, srcPitch, width, firstRow, lastRow, table,
                                                   dst, dstPitch);
              });
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, RecolourKernelTest,
                         testing::Range(0, vorla::present::RecolourKernelCount),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name = vorla::present::RecolourKernelName(
                                 static_cast<vorla::present::RecolourKernel>(info.param));
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST(SdlRecolour, KernelsAreNamedBothWays) {
    for (int i = 0; i < vorla::present::RecolourKernelCount; ++i) {
        const auto kernel = static_cast<vorla::present::RecolourKernel>(i);
        vorla::present::RecolourKernel named = vorla::present::RecolourKernel::Scalar;
        ASSERT_TRUE(vorla::present::RecolourKernelNamed(vorla::present::RecolourKernelName(kernel), &named));
        EXPECT_EQ(named, kernel);
    }
    vorla::present::RecolourKernel untouched = vorla::present::RecolourKernel::Gather;
    EXPECT_FALSE(vorla::present::RecolourKernelNamed("avx3", &untouched));
    EXPECT_EQ(untouched, vorla::present::RecolourKernel::Gather);
    EXPECT_TRUE(vorla::present::RecolourKernelAvailable(vorla::present::RecolourKernel::Scalar));
}

// The default's rule on processors of every kind: byte permutes where there are, else table loads;
// ordinary stores below 2560 x 1440 (the X server reads the image from the cache), streaming ones
// from there on. The processor here does not matter: each case says which kernels it has.
bool HasAll(RecolourKernel) {
    return true;
}
bool HasNone(RecolourKernel kernel) {
    return kernel == RecolourKernel::Scalar;
}
bool HasUpToAvx2(RecolourKernel kernel) {
    return kernel != RecolourKernel::BytePermute && kernel != RecolourKernel::BytePermuteStreaming;
}

TEST(SdlRecolour, DefaultKernelByProcessorAndFrameSize) {
    struct Case {
        const char* processor;
        bool (*has)(RecolourKernel);
        long pixels;
        RecolourKernel expected;
    };
    const Case cases[] = {
        {"vbmi", HasAll, 1920L * 1080, RecolourKernel::BytePermute},
        {"vbmi", HasAll, 2560L * 1440 - 1, RecolourKernel::BytePermute},
        {"vbmi", HasAll, 2560L * 1440, RecolourKernel::BytePermuteStreaming},
        {"vbmi", HasAll, 3840L * 2160, RecolourKernel::BytePermuteStreaming},
        {"avx2", HasUpToAvx2, 1920L * 1080, RecolourKernel::Scalar},
        {"avx2", HasUpToAvx2, 2560L * 1440 - 1, RecolourKernel::Scalar},
        {"avx2", HasUpToAvx2, 2560L * 1440, RecolourKernel::Streaming},
        {"avx2", HasUpToAvx2, 3840L * 2160, RecolourKernel::Streaming},
        {"none", HasNone, 1920L * 1080, RecolourKernel::Scalar},
        {"none", HasNone, 3840L * 2160, RecolourKernel::Scalar},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vorla::present::RecolourKernelName(vorla::present::CheapestRecolourKernel(c.pixels, c.has)),
                  std::string(vorla::present::RecolourKernelName(c.expected)))
            << c.processor << ", " << c.pixels << " pixels";
}

// Without VORLA_RECOLOUR_KERNEL the default is that rule on this processor.
TEST(SdlRecolour, DefaultKernelIsTheRuleOnThisProcessor) {
    if (std::getenv("VORLA_RECOLOUR_KERNEL")) GTEST_SKIP() << "VORLA_RECOLOUR_KERNEL is set";
    for (long pixels : {1920L * 1080, 3840L * 2160})
        EXPECT_EQ(vorla::present::DefaultRecolourKernel(pixels),
                  vorla::present::CheapestRecolourKernel(pixels, vorla::present::RecolourKernelAvailable));
}

} // namespace

namespace {

// Run with VORLA_RECOLOUR_KERNEL set (a test of its own does): the default is that kernel.
TEST(SdlRecolour, EnvironmentForcesTheDefaultKernel) {
    const char* name = std::getenv("VORLA_RECOLOUR_KERNEL");
    if (!name) GTEST_SKIP() << "VORLA_RECOLOUR_KERNEL is not set";
    vorla::present::RecolourKernel named = vorla::present::RecolourKernel::Scalar;
    ASSERT_TRUE(vorla::present::RecolourKernelNamed(name, &named)) << name;
    if (!vorla::present::RecolourKernelAvailable(named)) GTEST_SKIP() << name << " is not on this processor";
    EXPECT_EQ(vorla::present::DefaultRecolourKernel(1920L * 1080), named);
    EXPECT_EQ(vorla::present::DefaultRecolourKernel(7680L * 4320), named);
}

} // namespace
