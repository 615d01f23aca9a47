// The CPU presenter's lookup: every pixel becomes its palette entry's colour, whatever the frame's
// size, the row range, the output's alignment, the way (kernel) and whether the work is split over
// threads.
#include "present/recolour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

TEST(SdlRecolour, EveryPixelTakesItsEntrysColour) {
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i ^ 0x5A), static_cast<BYTE>(255 - i), 7};
    uint32_t table[256];
    vorla::host::BuildArgbTable(palette, table);
    // Entry 0 has red 0, green 0x5A and blue 255 under an alpha of 0xFF. Entry 255 has green 255 ^
    // 0x5A = 0xA5 and blue 0. The palette's flags value 7 must not show up in the table.
    EXPECT_EQ(table[0], 0xFF005AFFu);
    EXPECT_EQ(table[255], 0xFFFFA500u);

    using vorla::host::RecolourKernel;
    // The default (the default kernel, split over workers beyond 5K), or one given kernel on this
    // thread.
    enum Way { Threaded, Scalar, Streaming, BytePermute, BytePermuteStreaming };
    struct Case {
        int width, height, firstRow, lastRow, dstOffsetPixels;
        Way way;
    };
    // Odd widths leave a remainder after any block of pixels, and offsets shift the output's start
    // by 4 bytes a pixel.
    const Case cases[] = {
        {7, 3, 0, 3, 0, Threaded},
        {640, 480, 100, 101, 1, Threaded},
        {1920, 1080, 0, 1080, 0, Threaded},
        {2563, 1441, 0, 1441, 1, Threaded},
        {3840, 2160, 0, 2160, 0, Threaded},
        {3843, 2163, 1, 2162, 5, Threaded},
        {5121, 2881, 0, 2881, 0, Threaded},
        {5123, 2883, 1, 2882, 5, Threaded},
        {7, 3, 0, 3, 0, BytePermute},
        {63, 2, 0, 2, 0, BytePermute},
        {130, 9, 2, 9, 3, BytePermute},
        {1920, 1080, 0, 1080, 0, BytePermute},
        {1921, 40, 0, 40, 15, BytePermute},
        {130, 9, 2, 9, 3, BytePermuteStreaming},
        {1920, 1080, 0, 1080, 0, BytePermuteStreaming},
        {2560, 1440, 3, 1437, 3, Streaming},
        {131, 5, 0, 5, 1, Streaming},
        {2560, 1440, 3, 1437, 3, Scalar},
    };
    for (const Case& c : cases) {
        // Threaded takes the first place in Way, so the other names sit one above their
        // RecolourKernel value and must keep its order. For Threaded the result has no meaning and
        // is not used.
        const auto kernel = static_cast<RecolourKernel>(c.way - 1);
        if (c.way != Threaded && !vorla::host::RecolourKernelAvailable(kernel)) {
            std::printf("kernel %d is not on this processor: %dx%d not tried\n", c.way - 1, c.width,
                        c.height);
            // A kernel the processor lacks is passed over, not failed, so a green run may have
            // tried fewer cases.
            continue;
        }
        std::vector<uint8_t> indices(static_cast<size_t>(c.width) * c.height);
        // The fixed seed gives the same indices in every run. The byte comes from bits 16 to 23,
        // as the low bits of such a generator repeat quickly.
        uint32_t state = 12345;
        for (auto& i : indices) i = static_cast<uint8_t>((state = state * 214013u + 2531011u) >> 16);
        // Leaves at least five spare pixels after each row to catch writes that run too far.
        const int pitchPixels = c.width + c.dstOffsetPixels + 5;
        const int rows = c.lastRow - c.firstRow;
        // The output holds only the requested rows: its row 0 belongs to firstRow of the frame.
        // The marker value shows which pixels were written.
        std::vector<uint32_t> out(static_cast<size_t>(pitchPixels) * rows + c.dstOffsetPixels, 0xDEADBEEFu);
        uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + c.dstOffsetPixels);
        if (c.way == Threaded)
            vorla::host::RecolourRows(indices.data(), c.width, c.width, c.firstRow, c.lastRow, table, dst,
                                      pitchPixels * 4);
        else
            vorla::host::RecolourRowsWith(kernel, indices.data(), c.width, c.width, c.firstRow, c.lastRow,
                                          table, dst, pitchPixels * 4);
        // Counted and checked once per case, so a broken kernel gives one message instead of
        // millions.
        long wrong = 0, touched = 0;
        for (int y = 0; y < rows; ++y) {
            const uint32_t* row = out.data() + c.dstOffsetPixels + static_cast<size_t>(y) * pitchPixels;
            for (int x = 0; x < c.width; ++x)
                wrong += row[x] != table[indices[static_cast<size_t>(c.firstRow + y) * c.width + x]];
            // Looks at the five pixels after each row: with width 130 and offset 3 the pitch is
            // 138 and x runs from 130 to 134. The last row's gap is not checked.
            for (int x = c.width; x < pitchPixels - c.dstOffsetPixels && y + 1 < rows; ++x)
                touched += row[x] != 0xDEADBEEFu;
        }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " way " << c.way;
        EXPECT_EQ(touched, 0) << c.width << "x" << c.height << " way " << c.way
                              << ": pixels beyond the row were written";
    }
}

} // namespace
