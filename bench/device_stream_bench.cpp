// The reading path of the device object streaming from the simulated camera:
// frames per second delivered to the caller, and CPU time per frame read of
// the reading thread (its polls and frame reads: the process's CPU time less
// that of the benchmark thread, which waits for frames and copies them out).
//
//   SensorPace: the camera at the device's own timing (about 146 frames per
//               second); shows that no frame is lost and what a frame costs.
//               Scene 0 is the moving scene, whose frames carry their
//               sequence number, 1 the still scene (the least to draw).
//   Unpaced:    the camera keeps pace with any reader and transfers take no
//               time; shows the most the reading path can carry.
//
// Counters:
//   fps                        frames delivered to the caller per second
//   reading_cpu_us_per_frame   the reading thread's processor time (the
//                              simulated camera's drawing inside its reads
//                              included) per frame read
//   frames_read_of_produced    frames read / frames the camera completed
//   polls_per_frame            status polls (transfers that are not frame
//                              reads) per frame read
//   age_ms_median, _mean       moving scene: from the camera completing a
//                              frame to the caller holding it (the sequence
//                              number in the frame says which one it is)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "device/camera_device_730qv.h"
#include "platform/storage/drive_table.h"
#include "sim/scene.h"
#include "sim/simulated_camera.h"
#include "stream_measures.h"

namespace {

using tavrin::bench::Clock;
using tavrin::bench::cpuSeconds;
using tavrin::device::CameraDevice730QV;
using tavrin::sim::SimulatedCamera;

// CPU time of every thread but the calling one.
double otherThreadsCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void streamFrom(benchmark::State& state, SimulatedCamera::Options options) {
    tavrin::platform::useExplicitDriveTable();
    tavrin::sim::AttachedCamera camera(1, options);
    CameraDevice730QV device;
    if (!device.isOpen() || device.StartContinuous() != 0) {
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    const bool sensorPace = options.pacing == SimulatedCamera::Pacing::Sensor;
    const bool stamped = sensorPace && options.scene == tavrin::sim::Scene::Kind::Moving;
    std::unique_ptr<tavrin::bench::SensorClock> sensorClock;
    if (stamped) {
        sensorClock = std::make_unique<tavrin::bench::SensorClock>(*camera);
    }
    std::vector<uint8_t> image(device.GetImageBytes());
    std::vector<double> ages;
    const uint64_t readBefore = camera->framesRead();
    const uint64_t producedBefore = camera->framesProduced();
    const uint64_t transfersBefore = camera->transfers();
    const double cpuBefore = otherThreadsCpuSeconds();
    int64_t delivered = 0;
    for (auto _ : state) {
        while (device.GetFrameStatus() != 3) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        device.FetchLatest(image.data(), 0, 0, 1);
        const Clock::time_point held = Clock::now();
        benchmark::DoNotOptimize(image.data());
        if (stamped) {
            const uint32_t sequence = tavrin::sim::sequenceNumberInFrame(
                image.data(), static_cast<size_t>(CameraDevice730QV::kSensorWidth));
            ages.push_back(sensorClock->ageMs(sequence, held));
        }
        ++delivered;
    }
    const double cpu = otherThreadsCpuSeconds() - cpuBefore;
    const auto read = static_cast<double>(camera->framesRead() - readBefore);
    const auto produced = static_cast<double>(camera->framesProduced() - producedBefore);
    const auto transfers = static_cast<double>(camera->transfers() - transfersBefore);
    device.StopReading();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.counters["reading_cpu_us_per_frame"] = read > 0 ? cpu * 1e6 / read : 0.0;
    state.counters["polls_per_frame"] = read > 0 ? (transfers - read) / read : 0.0;
    if (sensorPace && produced > 0) {
        state.counters["frames_read_of_produced"] = read / produced;
    }
    if (!ages.empty()) {
        state.counters["age_ms_median"] = median(ages);
        state.counters["age_ms_mean"] =
            std::accumulate(ages.begin(), ages.end(), 0.0) / static_cast<double>(ages.size());
    }
}

void SensorPace(benchmark::State& state) {
    SimulatedCamera::Options options;
    options.scene = static_cast<tavrin::sim::Scene::Kind>(state.range(0));
    streamFrom(state, options);
}
BENCHMARK(SensorPace)
    ->Arg(int(tavrin::sim::Scene::Kind::Moving))
    ->Arg(int(tavrin::sim::Scene::Kind::Still))
    ->ArgNames({"scene"})
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void Unpaced(benchmark::State& state) {
    SimulatedCamera::Options options;
    options.scene = tavrin::sim::Scene::Kind::Still;
    options.pacing = SimulatedCamera::Pacing::Immediate;
    options.timing = SimulatedCamera::Timing::instant();
    streamFrom(state, options);
}
BENCHMARK(Unpaced)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
