// One image row into rowBuffer. The type is tested once per row; each type has its own pixel loop
// that allocates nothing and reads a pixel's squared distance to a node as the sum of one
// columnTable and one rowTable entry.
#include "pattern/pattern_generator.h"
#include "base/wrap_math.h"
#include "settings/settings_table.h"

#include <cmath>

namespace {

struct RowInputs {
    const int32_t* rowEntries; // rowTable entries of row y, one per node slot
    const int32_t* columnTable;
    uint8_t* out;
    int32_t columns;
    int32_t nodeCount;
    int32_t y;
};

int32_t SquaredDistance(const RowInputs& in, int32_t x, int32_t i) {
    return WrapAdd(in.columnTable[x * NodeSlots + i], in.rowEntries[i]);
}

// sqrt(d2) / diagonal * 235, in double and in this order, truncated.
int32_t ScaledDistance(int32_t squaredDistance, double diagonal) {
    return TruncateToInt32(std::sqrt(static_cast<double>(squaredDistance)) / diagonal * 235.0);
}

uint8_t ColourByte(int32_t r) {
    return static_cast<uint8_t>(r % ColourValueCount);
}

// Types 0, 2 and 4 differ only in how the nodes' distance values combine.
template <typename Combine> void DistanceRow(const RowInputs& in, Combine combine) {
    const double diagonal = PatternGenerator.diagonal;
    for (int32_t x = 0; x < in.columns; ++x) {
        int32_t accumulator = 0;
        for (int32_t i = 0; i < in.nodeCount; ++i)
            accumulator = combine(accumulator, ScaledDistance(SquaredDistance(in, x, i), diagonal));
        in.out[x] = ColourByte(accumulator);
    }
}

// Colour-weighted mean. A divisor of 0 (every node within a pixel) gives colour value 0; the
// quotient wraps instead of trapping and a negative remainder of a wrapped sum is folded into 0-234.
void WeightedMeanRow(const RowInputs& in, const Node* nodes) {
    for (int32_t x = 0; x < in.columns; ++x) {
        int32_t accumulator = 0;
        int32_t sum = 0;
        for (int32_t i = 0; i < in.nodeCount; ++i) {
            const int32_t d2 = SquaredDistance(in, x, i);
            accumulator = WrapAdd(accumulator, WrapMul(nodes[i].colour, d2));
            sum = WrapAdd(sum, d2);
        }
        const int32_t divisor = ShiftRightArith(sum, 2);
        int32_t value = 0;
        if (divisor != 0) {
            value = WrapDiv(accumulator, divisor) % ColourValueCount;
            if (value < 0) value += ColourValueCount;
        }
        in.out[x] = static_cast<uint8_t>(value);
    }
}

int32_t FloorToInt(int32_t coordinate, float factor) {
    return TruncateToInt32(std::floor(static_cast<double>(coordinate) * static_cast<double>(factor)));
}

// Interference: two sawtooth ramps, the row's part computed once.
void InterferenceRow(const RowInputs& in, float freqX, float freqY) {
    const int32_t rowTerm = FloorToInt(in.y, freqY) % ColourValueCount;
    for (int32_t x = 0; x < in.columns; ++x)
        in.out[x] = ColourByte((FloorToInt(x, freqX) % ColourValueCount) ^ rowTerm);
}

// Field: each node pulls with the weight of the next slot's x; a pixel on a node is 0.
void FieldRow(const RowInputs& in, const Node* nodes) {
    for (int32_t x = 0; x < in.columns; ++x) {
        int32_t sx = 0;
        int32_t sy = 0;
        for (int32_t i = 0; i < in.nodeCount; ++i) {
            const int32_t dx = WrapSub(nodes[i].x, x);
            const int32_t dy = WrapSub(nodes[i].y, in.y);
            const int32_t d2 = SquaredDistance(in, x, i);
            if (d2 == 0) {
                sx = 0;
                sy = 0;
                break;
            }
            const int32_t w = nodes[i + 1].x;
            const int32_t px = WrapShl(WrapMul(WrapMul(WrapMul(dx, dx), dy), w), 4);
            const int32_t py = WrapShl(WrapMul(WrapMul(WrapMul(dx, dy), dy), w), 4);
            sx = WrapAdd(sx, WrapDiv(px, d2));
            sy = WrapAdd(sy, WrapDiv(py, d2));
        }
        sx = ShiftRightArith(sx, 4);
        sy = ShiftRightArith(sy, 4);
        const int32_t s = WrapAdd(WrapMul(sx, sx), WrapMul(sy, sy));
        const int32_t root = s < 0 ? 0 : TruncateToInt32(std::sqrt(static_cast<double>(s)));
        in.out[x] = ColourByte(ShiftRightArith(root, 7));
    }
}

} // namespace

int32_t DistanceValue(int32_t squaredDistance) {
    return ScaledDistance(squaredDistance, PatternGenerator.diagonal);
}

void SynthesiseRow() {
    const PatternGeneratorState& g = PatternGenerator;
    const int32_t y = g.rowCursor;
    // The node table has five slots and type 5 reads the slot after the last node.
    const int32_t nodeCount = g.nodeCount < NodeSlots ? g.nodeCount : NodeSlots - 1;
    const RowInputs in{g.rowTable + y * NodeSlots, g.columnTable, g.rowBuffer, g.columns, nodeCount, y};
    switch (static_cast<PatternType>(g.imageType)) {
    case PatternType::DistanceXor:
        DistanceRow(in, [](int32_t a, int32_t v) { return a ^ v; });
        break;
    case PatternType::WeightedMean:
        WeightedMeanRow(in, g.nodes);
        break;
    case PatternType::DistanceSum:
        DistanceRow(in, [](int32_t a, int32_t v) { return a + v; });
        break;
    case PatternType::Interference:
        InterferenceRow(in, g.freqX, g.freqY);
        break;
    case PatternType::DistanceOr:
        DistanceRow(in, [](int32_t a, int32_t v) { return a | v; });
        break;
    case PatternType::Field:
        FieldRow(in, g.nodes);
        break;
    case PatternType::Random: // NewImage has drawn a type in its place
    default:                  // a negative type: the row keeps its previous contents
        break;
    }
}
