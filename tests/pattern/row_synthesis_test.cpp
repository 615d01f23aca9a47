// Row synthesis on hand-made generator state: the six pattern types, pixel by pixel.
#include "pattern/pattern_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A 640 x 480 image (columns 639, rows 479, diagonal 798) with hand-placed nodes.
class RowSynthesis : public ::testing::Test {
  protected:
    std::vector<int32_t> columnTable;
    std::vector<int32_t> rowTable;
    std::vector<uint8_t> rowBuffer;

    void SetUp() override { Build(640, 480, {{100, 50, 30}, {400, 300, 200}}); }
    void TearDown() override { ResetPatternGenerator(); }

    void Build(int32_t width, int32_t height, std::vector<Node> nodes) {
        ResetPatternGenerator();
        PatternGeneratorState& g = PatternGenerator;
        g.columns = static_cast<int16_t>(width - 1);
        g.rows = static_cast<int16_t>(height - 1);
        g.diagonal = 798;
        columnTable.assign((width + 2) * NodeSlots, 0);
        rowTable.assign((height + 2) * NodeSlots, 0);
        rowBuffer.assign(width + 2, 0xEE);
        g.columnTable = columnTable.data();
        g.rowTable = rowTable.data();
        g.rowBuffer = rowBuffer.data();
        g.nodeCount = static_cast<int32_t>(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) g.nodes[i] = nodes[i];
        Fill();
    }
    void Fill() {
        PatternGeneratorState& g = PatternGenerator;
        for (int32_t i = 0; i < g.nodeCount; ++i) {
            for (int32_t x = 0; x < g.columns; ++x)
                columnTable[x * NodeSlots + i] = (x - g.nodes[i].x) * (x - g.nodes[i].x);
            for (int32_t y = 0; y < g.rows; ++y)
                rowTable[y * NodeSlots + i] = (y - g.nodes[i].y) * (y - g.nodes[i].y);
        }
    }
    uint8_t Pixel(int32_t type, int32_t x, int32_t y) {
        PatternGenerator.imageType = type;
        PatternGenerator.rowCursor = y;
        SynthesiseRow();
        return rowBuffer[x];
    }
};

TEST_F(RowSynthesis, WorkedExampleForEveryType) {
    PatternGenerator.freqX = 0.5f;
    PatternGenerator.freqY = 0.25f;
    const struct {
        int32_t type;
        int expected;
    } cases[] = {{0, 96}, {1, 49}, {2, 114}, {3, 164}, {4, 105}, {5, 10}};
    for (const auto& c : cases) EXPECT_EQ(Pixel(c.type, 300, 200), c.expected) << "type " << c.type;
}

TEST_F(RowSynthesis, DistanceValueRangeAndNodePixel) {
    EXPECT_EQ(DistanceValue(62500), 73);
    EXPECT_EQ(DistanceValue(20000), 41);
    EXPECT_EQ(DistanceValue(0), 0);
    EXPECT_EQ(DistanceValue(638 * 638 + 477 * 477), 234); // the farthest a pixel can be from a node
    // On node 0: distance value 0, so type 0 and type 4 show node 1's value alone.
    const int other = DistanceValue((100 - 400) * (100 - 400) + (50 - 300) * (50 - 300));
    EXPECT_EQ(Pixel(0, 100, 50), other);
    EXPECT_EQ(Pixel(4, 100, 50), other);
    EXPECT_EQ(Pixel(2, 100, 50), other);
}

TEST_F(RowSynthesis, RowCoversColumnsOnlyAndIsRepeatable) {
    Pixel(2, 0, 100);
    EXPECT_EQ(rowBuffer[639], 0xEE); // byte `columns` is never written
    const std::vector<uint8_t> first = rowBuffer;
    Pixel(2, 0, 100);
    EXPECT_EQ(rowBuffer, first);
}

TEST_F(RowSynthesis, InterferenceFoldsIntoColourValues) {
    // floor(x * 1) mod 235 XOR floor(y * 1) mod 235; 234 XOR 21 = 255 folds to 20, 128 XOR 107 = 235 to 0.
    PatternGenerator.freqX = 1.0f;
    PatternGenerator.freqY = 1.0f;
    const struct {
        int32_t x, y;
        int expected;
    } cases[] = {{234, 21, 20}, {128, 107, 0}, {300, 5, (65 ^ 5) % 235}, {10, 10, 0}};
    for (const auto& c : cases) EXPECT_EQ(Pixel(3, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(RowSynthesis, InterferenceWithTinyFrequenciesIsAllZero) {
    PatternGenerator.freqX = 0.0009f;
    PatternGenerator.freqY = 0.0009f;
    for (int32_t y : {0, 240, 478}) {
        Pixel(3, 0, y);
        for (int32_t x = 0; x < 639; ++x) ASSERT_EQ(rowBuffer[x], 0) << x << "," << y;
    }
}

TEST_F(RowSynthesis, FieldOnANodeAndNegativeSum) {
    PatternGenerator.freqX = 0.0f;
    EXPECT_EQ(Pixel(5, 100, 50), 0);  // on node 0
    EXPECT_EQ(Pixel(5, 400, 300), 0); // on node 1, whose weight (slot 2's x) is 0

    // One node with a heavy weight in the next slot: where the sum of the squared field sums
    // wraps below zero the byte is 0, elsewhere it follows the wrapping formula.
    Build(640, 480, {{600, 400, 0}});
    PatternGenerator.nodes[1].x = 30000;
    auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    int negatives = 0;
    for (int32_t y = 0; y < 479; y += 13) {
        PatternGenerator.imageType = 5;
        PatternGenerator.rowCursor = y;
        SynthesiseRow();
        for (int32_t x = 0; x < 639; ++x) {
            const int64_t dx = 600 - x, dy = 400 - y, d2 = dx * dx + dy * dy;
            int expected = 0;
            if (d2 != 0) {
                const int32_t sx = (wrap(dx * dx * dy * 30000 * 16) / static_cast<int32_t>(d2)) >> 4;
                const int32_t sy = (wrap(dx * dy * dy * 30000 * 16) / static_cast<int32_t>(d2)) >> 4;
                const int32_t sum = wrap(int64_t{sx} * sx + int64_t{sy} * sy);
                if (sum < 0) ++negatives;
                expected =
                    sum < 0 ? 0 : (static_cast<int32_t>(std::sqrt(static_cast<double>(sum))) >> 7) % 235;
            }
            ASSERT_EQ(rowBuffer[x], expected) << x << "," << y;
        }
    }
    EXPECT_GT(negatives, 0);
}

TEST_F(RowSynthesis, WeightedMeanZeroDivisorAndWrap) {
    // Two nodes side by side: at a node the squared distances add up to 1, the divisor is 0.
    Build(640, 480, {{10, 10, 100}, {11, 10, 200}});
    EXPECT_EQ(Pixel(1, 10, 10), 0);
    EXPECT_EQ(Pixel(1, 11, 10), 0);
    // No nodes at all: divisor 0 everywhere.
    Build(640, 480, {});
    EXPECT_EQ(Pixel(1, 300, 200), 0);

    // Four far nodes with colour 234 on a large window: the weighted sum wraps negative; the
    // pixel still gets a colour value, the wrapped quotient's remainder folded into 0-234.
    Build(1281, 1025, {{1279, 1023, 234}, {1279, 1023, 234}, {1279, 1023, 234}, {1279, 1023, 234}});
    const int32_t d2 = 1279 * 1279 + 1023 * 1023;
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(d2) * 4u * 234u);
    ASSERT_LT(sum, 0);
    const int32_t divisor = static_cast<int32_t>(static_cast<uint32_t>(d2) * 4u) >> 2;
    int32_t expected = (sum / divisor) % 235;
    if (expected < 0) expected += 235;
    EXPECT_EQ(Pixel(1, 0, 0), expected);
}

TEST_F(RowSynthesis, NegativeTypeKeepsTheRow) {
    Pixel(2, 0, 100);
    const std::vector<uint8_t> before = rowBuffer;
    Pixel(-1, 0, 300);
    EXPECT_EQ(rowBuffer, before);
}

} // namespace
