// Speed of the demosaic on a full sensor frame, against a memcpy of its
// 24-bit output as the floor. The BM_Demosaic rows run the routines the
// library chose for this processor; the rows ending in /Baseline and /Avx2
// run each variant the processor can execute. Prints the ratio demosaic /
// memcpy at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging/demosaic.h"
#include "imaging/image_buffer.h"

namespace {

using tavrin::imaging::DemosaicParams;
using tavrin::imaging::ImageBuffer;

// The full sensor frame. The memcpy floor and every demosaic row use this size, so each ratio
// compares the same frame.
constexpr int32_t kWidth = 656;
constexpr int32_t kHeight = 494;

// Fills each row's whole stride with 16-bit words, low byte first, from a fixed seed (7), so every
// run demosaics the same frame. With mask 0x03FF a 16-bit raw holds 10-bit values; with 0xFFFF an
// 8-bit raw just gets random bytes.
void fillRandom(ImageBuffer& image, uint16_t mask) {
    std::mt19937 random(7);
    for (int32_t r = 0; r < image.height(); ++r) {
        uint8_t* row = image.row(r);
        // Stops one short on an odd stride, so a trailing odd byte keeps whatever Create left
        // there.
        for (uint32_t i = 0; i + 1 < image.stride(); i += 2) {
            const auto v = static_cast<uint16_t>(random() & mask);
            row[i] = static_cast<uint8_t>(v);
            row[i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

void BM_MemcpyOutput24(benchmark::State& state) {
    // 656 × 494 × 3 = 972,192 bytes, the size of one 24-bit output frame.
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // DoNotOptimize and ClobberMemory keep the compiler from dropping or reordering the copy.
        // runDemosaic uses the same pair, so both loops carry the same overhead.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOutput24);

// Buffers are created and filled before the timed loop, so only the demosaic itself is measured.
// rawBits picks the 8- or 16-bit pair of routines from the given table.
void runDemosaic(benchmark::State& state, uint16_t rawBits, uint16_t outBits,
                 const tavrin::imaging::DemosaicRoutines& routines) {
    ImageBuffer raw;
    ImageBuffer out;
    raw.Create(kWidth, kHeight, rawBits);
    out.Create(kWidth, kHeight, outBits);
    fillRandom(raw, rawBits == 8 ? 0xFFFF : 0x03FF);
    // The same parameters in every row, so rows differ only in routine set and depth.
    const DemosaicParams params{1, 130, 100, 170};
    const auto interior = rawBits == 8 ? routines.interior8 : routines.interior16;
    const auto border = rawBits == 8 ? routines.border8 : routines.border16;
    for (auto _ : state) {
        // Interior and then border make up one full output frame; timing either alone would
        // understate a demosaic.
        out.ApplyRoutine(interior, raw, nullptr, 0, 0, &params, nullptr);
        out.ApplyRoutine(border, raw, nullptr, 0, 0, &params, nullptr);
        benchmark::DoNotOptimize(out.pixels());
        benchmark::ClobberMemory();
    }
}

// The routines the library exports directly, its choice for this processor. These feed the
// unsuffixed BM_Demosaic rows.
const tavrin::imaging::DemosaicRoutines kChosen{
    tavrin::imaging::demosaicInterior8, tavrin::imaging::demosaicBorder8,
    tavrin::imaging::demosaicInterior16, tavrin::imaging::demosaicBorder16};

void BM_Demosaic8To24(benchmark::State& state) {
    runDemosaic(state, 8, 24, kChosen);
}
void BM_Demosaic8To32(benchmark::State& state) {
    runDemosaic(state, 8, 32, kChosen);
}
void BM_Demosaic16To48(benchmark::State& state) {
    runDemosaic(state, 16, 48, kChosen);
}
void BM_Demosaic16To64(benchmark::State& state) {
    runDemosaic(state, 16, 64, kChosen);
}
BENCHMARK(BM_Demosaic8To24);
BENCHMARK(BM_Demosaic8To32);
BENCHMARK(BM_Demosaic16To48);
BENCHMARK(BM_Demosaic16To64);

// Every variant this processor runs, each depth pair.
void registerVariants() {
    using tavrin::imaging::VectorLevel;
    const std::pair<const char*, VectorLevel> levels[] = {{"Baseline", VectorLevel::Baseline},
                                                          {"Avx2", VectorLevel::Avx2}};
    const std::pair<uint16_t, uint16_t> depths[] = {{8, 24}, {8, 32}, {16, 48}, {16, 64}};
    for (const auto& [levelName, level] : levels) {
        const tavrin::imaging::DemosaicRoutines* routines =
            tavrin::imaging::demosaicRoutines(level);
        // A null table means the processor cannot execute that level, so its rows are never
        // registered.
        if (routines == nullptr) {
            continue;
        }
        for (const auto& [rawBits, outBits] : depths) {
            // For example, rawBits 16, outBits 48 and "Avx2" give "BM_Demosaic16To48/Avx2".
            const std::string name = "BM_Demosaic" + std::to_string(rawBits) + "To" +
                                     std::to_string(outBits) + "/" + levelName;
            // Init-captures copy the structured bindings by value. The routines pointer is
            // captured as is, so its table must stay valid until the benchmarks run.
            benchmark::RegisterBenchmark(name.c_str(), [rawBits = rawBits, outBits = outBits,
                                                        routines](benchmark::State& s) {
                runDemosaic(s, rawBits, outBits, *routines);
            });
        }
    }
}

// Keeps the processor time per iteration of each run for the ratio (the
// wall time of a shared machine says more about the other processes).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Records one time per run name, replacing any earlier one, and then forwards the runs so the
    // console output is unchanged.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                // CPU time per iteration in the run's time unit. No row sets a unit, so all share
                // the default and the ratio has no unit.
                seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        // The floor is missing if a filter excluded the memcpy row, and a zero time would divide
        // by zero; either way no ratios are printed.
        const auto floor = seconds_.find("BM_MemcpyOutput24");
        if (floor == seconds_.end() || floor->second <= 0) {
            return;
        }
        for (const auto& [name, time] : seconds_) {
            if (name != floor->first) {
                // For example, 2,000 ns of demosaic over a 100 ns floor prints 20.
                std::cout << name << " / memcpy of the 24-bit output: " << time / floor->second
                          << "\n";
            }
        }
    }

  private:
    // A std::map, so ratios print in name order.
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    // Variants are registered before Initialize, so command-line filters see them as well.
    registerVariants();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after every benchmark has reported, before Shutdown.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
