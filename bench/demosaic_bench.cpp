// Speed of the demosaic on a full sensor frame, against a memcpy of its
// 24-bit output as the floor. Prints the ratio demosaic / memcpy at the end.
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

constexpr int32_t kWidth = 656;
constexpr int32_t kHeight = 494;

void fillRandom(ImageBuffer& image, uint16_t mask) {
    std::mt19937 random(7);
    for (int32_t r = 0; r < image.height(); ++r) {
        uint8_t* row = image.row(r);
        for (uint32_t i = 0; i + 1 < image.stride(); i += 2) {
            const auto v = static_cast<uint16_t>(random() & mask);
            row[i] = static_cast<uint8_t>(v);
            row[i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

void BM_MemcpyOutput24(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOutput24);

void runDemosaic(benchmark::State& state, uint16_t rawBits, uint16_t outBits) {
    ImageBuffer raw;
    ImageBuffer out;
    raw.Create(kWidth, kHeight, rawBits);
    out.Create(kWidth, kHeight, outBits);
    fillRandom(raw, rawBits == 8 ? 0xFFFF : 0x03FF);
    const DemosaicParams params{1, 130, 100, 170};
    const auto interior =
        rawBits == 8 ? tavrin::imaging::demosaicInterior8 : tavrin::imaging::demosaicInterior16;
    const auto border =
        rawBits == 8 ? tavrin::imaging::demosaicBorder8 : tavrin::imaging::demosaicBorder16;
    for (auto _ : state) {
        out.ApplyRoutine(interior, raw, nullptr, 0, 0, &params, nullptr);
        out.ApplyRoutine(border, raw, nullptr, 0, 0, &params, nullptr);
        benchmark::DoNotOptimize(out.pixels());
        benchmark::ClobberMemory();
    }
}

void BM_Demosaic8To24(benchmark::State& state) {
    runDemosaic(state, 8, 24);
}
void BM_Demosaic8To32(benchmark::State& state) {
    runDemosaic(state, 8, 32);
}
void BM_Demosaic16To48(benchmark::State& state) {
    runDemosaic(state, 16, 48);
}
void BM_Demosaic16To64(benchmark::State& state) {
    runDemosaic(state, 16, 64);
}
BENCHMARK(BM_Demosaic8To24);
BENCHMARK(BM_Demosaic8To32);
BENCHMARK(BM_Demosaic16To48);
BENCHMARK(BM_Demosaic16To64);

// Keeps the processor time per iteration of each run for the ratio (the
// wall time of a shared machine says more about the other processes).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        const auto floor = seconds_.find("BM_MemcpyOutput24");
        if (floor == seconds_.end() || floor->second <= 0) {
            return;
        }
        for (const auto& [name, time] : seconds_) {
            if (name != floor->first) {
                std::cout << name << " / memcpy of the 24-bit output: " << time / floor->second
                          << "\n";
            }
        }
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
