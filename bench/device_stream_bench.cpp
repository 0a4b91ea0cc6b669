// The reading path of the device object streaming from the simulated camera:
// frames per second delivered to the caller, and CPU time per frame read of
// the reading thread (its polls and frame reads: the process's CPU time less
// that of the benchmark thread, which waits for frames and copies them out).
//
//   SensorPace: the camera at the device's own timing (about 146 frames per
//               second); shows that no frame is lost and what a frame costs.
//   Unpaced:    the camera keeps pace with any reader and transfers take no
//               time; shows the most the reading path can carry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "device/camera_device_730qv.h"
#include "platform/storage/drive_table.h"
#include "sim/simulated_camera.h"

namespace {

using tavrin::device::CameraDevice730QV;
using tavrin::sim::SimulatedCamera;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time of every thread but the calling one.
double otherThreadsCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

void streamFrom(benchmark::State& state, SimulatedCamera::Options options) {
    tavrin::platform::useExplicitDriveTable();
    tavrin::sim::AttachedCamera camera(1, options);
    CameraDevice730QV device;
    if (!device.isOpen() || device.StartContinuous() != 0) {
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    std::vector<uint8_t> image(device.GetImageBytes());
    const uint64_t readBefore = camera->framesRead();
    const uint64_t producedBefore = camera->framesProduced();
    const double cpuBefore = otherThreadsCpuSeconds();
    int64_t delivered = 0;
    for (auto _ : state) {
        while (device.GetFrameStatus() != 3) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        device.FetchLatest(image.data(), 0, 0, 1);
        benchmark::DoNotOptimize(image.data());
        ++delivered;
    }
    const double cpu = otherThreadsCpuSeconds() - cpuBefore;
    const auto read = static_cast<double>(camera->framesRead() - readBefore);
    const auto produced = static_cast<double>(camera->framesProduced() - producedBefore);
    device.StopReading();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.counters["reading_cpu_us_per_frame"] = read > 0 ? cpu * 1e6 / read : 0.0;
    if (options.pacing == SimulatedCamera::Pacing::Sensor && produced > 0) {
        state.counters["frames_read_of_produced"] = read / produced;
    }
}

void SensorPace(benchmark::State& state) {
    SimulatedCamera::Options options;
    options.scene = tavrin::sim::Scene::Kind::Still;
    streamFrom(state, options);
}
BENCHMARK(SensorPace)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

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
