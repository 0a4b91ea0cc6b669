// Cost of the simulated camera's frames. A streaming reader takes about 146
// frames a second, so rendering one must stay far below 6.8 ms; and while
// streaming at the device's timing the reader should mostly sleep.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sim/simulated_camera.h"

namespace tavrin::sim {
namespace {

uint8_t frameAvailable(SimulatedCamera& camera) {
    uint8_t sector[kSectorSize];
    camera.read(kIdentificationOffset, sector, sizeof sector);
    return sector[kFrameAvailableByte];
}

void sendCommand(SimulatedCamera& camera, uint8_t code, uint8_t b1, uint8_t b2, uint8_t b3) {
    uint8_t sector[kSectorSize] = {code, b1, b2, b3};
    camera.write(kCommandOffset, sector, sizeof sector);
}

void setGlobalGain(SimulatedCamera& camera, uint16_t gain) {
    sendCommand(camera, kWriteCommand, 0, 0, uint8_t(kGlobalGainRegister));
    sendCommand(camera, kWriteCommand, 1, uint8_t(gain >> 8), uint8_t(gain));
}

// Frame reads with transfers that take no time: the rendering cost alone, at
// the power-on gain (100) and at one whose brightness is not the identity.
void BM_SimulatedFrameRead(benchmark::State& state) {
    SimulatedCamera::Options options;
    options.scene = static_cast<Scene::Kind>(state.range(0));
    options.pacing = SimulatedCamera::Pacing::Immediate;
    options.timing = SimulatedCamera::Timing::instant();
    SimulatedCamera camera(options);
    setGlobalGain(camera, static_cast<uint16_t>(state.range(1)));
    std::vector<uint8_t> frame(kFrameReadLength);
    for (auto _ : state) {
        frameAvailable(camera);
        camera.read(kFrameDataOffset, frame.data(), frame.size());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameReadLength));
}
BENCHMARK(BM_SimulatedFrameRead)
    ->Args({int(Scene::Kind::Moving), 100})
    ->Args({int(Scene::Kind::Still), 100})
    ->Args({int(Scene::Kind::Moving), 130})
    ->ArgNames({"scene", "gain"});

// A host that polls the status and reads each frame, at the device's timing:
// items per second is the frame rate (about 146.5), and the CPU time shows
// how little of a core the polling costs.
void BM_SimulatedStreaming(benchmark::State& state) {
    SimulatedCamera camera;  // moving scene, sensor pace, device timing
    std::vector<uint8_t> frame(kFrameReadLength);
    for (auto _ : state) {
        while (frameAvailable(camera) != 1) {
        }
        camera.read(kFrameDataOffset, frame.data(), frame.size());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulatedStreaming)->UseRealTime()->Iterations(300);

}  // namespace
}  // namespace tavrin::sim

BENCHMARK_MAIN();
