// Row synthesis per pattern type, in ns per pixel, on hand-made images of 2 and 4 nodes.
#include "pattern/pattern_generator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Measures SynthesiseRow, which takes no arguments and works on the global PatternGenerator.
// BenchImage fills that state with a size, nodes and tables of squared distances, and points it at
// its own vectors; the benchmark then only moves rowCursor and calls the function. The state holds
// raw pointers into those vectors, so the BenchImage must outlive the calls, and its destructor
// resets the state.
struct BenchImage {
    std::vector<int32_t> columnTable, rowTable;
    std::vector<uint8_t> rowBuffer;

    BenchImage(int32_t width, int32_t height, int32_t nodes, int32_t type) {
        ResetPatternGenerator();
        PatternGeneratorState& g = PatternGenerator;
        g.columns = static_cast<int16_t>(width - 1);
        g.rows = static_cast<int16_t>(height - 1);
        g.diagonal = 1000;
        g.nodeCount = nodes;
        g.imageType = type;
        g.freqX = 0.37f;
        g.freqY = 0.21f;
        // Each position takes NodeSlots cells however many nodes are in use; the cells of unused
        // nodes stay 0.
        columnTable.assign((width + 2) * NodeSlots, 0);
        rowTable.assign((height + 2) * NodeSlots, 0);
        rowBuffer.assign(width + 4, 0);
        // The remainders keep nodes inside the image: at width 1920, node 1 lands at (498, 268).
        for (int32_t i = 0; i < NodeSlots; ++i)
            g.nodes[i] = {(i * 397 + 101) % g.columns, (i * 211 + 57) % g.rows, i * 47};
        for (int32_t i = 0; i < nodes; ++i) {
            // With node 0 at x = 101, column 100 holds 1 and column 111 holds 100.
            for (int32_t x = 0; x < g.columns; ++x)
                columnTable[x * NodeSlots + i] = (x - g.nodes[i].x) * (x - g.nodes[i].x);
            for (int32_t y = 0; y < g.rows; ++y)
                rowTable[y * NodeSlots + i] = (y - g.nodes[i].y) * (y - g.nodes[i].y);
        }
        g.columnTable = columnTable.data();
        g.rowTable = rowTable.data();
        g.rowBuffer = rowBuffer.data();
    }
    ~BenchImage() { ResetPatternGenerator(); }
};

void BM_SynthesiseRow(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    const auto width = static_cast<int32_t>(state.range(1));
    const auto nodes = static_cast<int32_t>(state.range(2));
    BenchImage image(width, width * 9 / 16, nodes, type);
    int32_t y = 0;
    for (auto _ : state) {
        PatternGenerator.rowCursor = y;
        SynthesiseRow();
        benchmark::DoNotOptimize(image.rowBuffer.data());
        // Wraps at rows because the row table is filled only below that.
        y = (y + 1) % PatternGenerator.rows;
    }
    state.SetItemsProcessed(state.iterations() * (width - 1));
    // The pixel count is divided by the elapsed time and then inverted, which gives time per
    // pixel.
    state.counters["ns/pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (width - 1),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SynthesiseRow)
    ->ArgNames({"type", "width", "nodes"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1920, 3840}, {2, 4}});

} // namespace

BENCHMARK_MAIN();
