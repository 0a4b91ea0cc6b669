// Speed of one preview frame: the scaler from a full sensor frame into the
// display image at half, equal and about double size, 8 and 24 bits, with
// the index tables prepared once as the preview window keeps them.
#include <benchmark/benchmark.h>

#include <random>

#include "display/nearest_scaler.h"
#include "imaging/image_buffer.h"

namespace {

using tavrin::display::NearestScaleTables;
using tavrin::display::scaleNearest24;
using tavrin::display::scaleNearest8;
using tavrin::imaging::ImageBuffer;

constexpr int32_t kWidth = 656;
constexpr int32_t kHeight = 494;

void BM_PreviewScale(benchmark::State& state) {
    const auto bits = static_cast<uint16_t>(state.range(0));
    const auto width = static_cast<int32_t>(state.range(1));
    const auto height = static_cast<int32_t>(state.range(2));
    ImageBuffer picture;
    ImageBuffer display;
    if (!picture.Create(kWidth, kHeight, bits) || !display.Create(width, height, bits)) {
        state.SkipWithError("image buffers not created");
        return;
    }
    std::mt19937 random(3);
    for (size_t i = 0; i < picture.byteSize(); ++i) {
        picture.pixels()[i] = static_cast<uint8_t>(random());
    }
    NearestScaleTables tables;
    tables.prepare(width, height, kWidth, kHeight);
    const auto routine = bits == 8 ? &scaleNearest8 : &scaleNearest24;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            display.ApplyScaled(routine, picture, nullptr, nullptr, &tables, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(display.byteSize()));
}

BENCHMARK(BM_PreviewScale)
    ->Args({8, 328, 247})
    ->Args({8, 656, 494})
    ->Args({8, 1280, 964})
    ->Args({24, 328, 247})
    ->Args({24, 656, 494})
    ->Args({24, 1280, 964});

}  // namespace

BENCHMARK_MAIN();
