// Streaming through the camera session as an application does it:
// Tavrin_StartPreview, then Tavrin_GetImage as fast as frames come, for about
// two seconds, against the simulated camera at the device's timing and the
// sensor's pace (146.5 frames per second). The session runs with an empty
// settings file of its own.
//
// Counters (one stream per repetition):
//   received_of_produced  frames the application received / frames the camera
//                         completed from the first frame received to the stop
//   read_of_produced      frames the device's reading thread read / frames the
//                         camera completed over the same time: what the
//                         session could at best pass on (the device alone is
//                         measured in device_stream_bench)
//   received_of_read      the two above divided: the share of the frames read
//                         that the session and the application passed on
//   received_of_stamped   (8 bits only, where the output is the mosaic and
//                         keeps the sequence number the moving scene stamps
//                         into each frame) frames received / sequence numbers
//                         from the first received to the last; stamp_gaps is
//                         the count of numbers missing in between
//   fps                   frames received per second
//   cpu_us_per_frame      processor time of the whole process per frame
//                         received: the session's capture thread, the
//                         device's reading thread, the simulated camera's
//                         rendering (done in the reads) and the application's
//                         polls and copies
//   sdk_cpu_us_per_frame  the same without the application's thread
//
// Arguments: bits per pixel, wait time in milliseconds, scene (0 moving,
// 1 still: no noise or disc to render, which shows the camera's share).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TavrinSdk.h"
#include "platform/registry/registry.h"
#include "platform/storage/drive_table.h"
#include "sim/scene.h"
#include "sim/simulated_camera.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavrin::sim::SimulatedCamera;

constexpr auto kStreamTime = std::chrono::seconds(2);
// The application's rest between polls that find no new frame.
constexpr auto kPollRest = std::chrono::microseconds(100);
constexpr int kDrive = 2;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A settings file of its own, in a fresh folder, for the life of the object.
class IsolatedRegistry {
  public:
    IsolatedRegistry() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavrin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            directory_ = pattern;
        }
        setenv("TAVRIN_REGISTRY", (directory_ / "user.reg").c_str(), 1);
        tavrin::platform::reloadUserRegistry();
    }
    ~IsolatedRegistry() {
        tavrin::platform::reloadUserRegistry();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    IsolatedRegistry(const IsolatedRegistry&) = delete;
    IsolatedRegistry& operator=(const IsolatedRegistry&) = delete;

  private:
    std::filesystem::path directory_;
};

// A session handle released on scope exit.
class Session {
  public:
    Session() : handle_(Tavrin_Initialize(nullptr)) {}
    ~Session() {
        if (handle_ != 0) {
            Tavrin_Release(handle_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    TavrinCamera handle() const { return handle_; }

  private:
    TavrinCamera handle_;
};

struct StreamTally {
    int64_t received = 0;
    uint64_t producedAtFirst = 0;
    uint64_t producedAtStop = 0;
    uint64_t readAtFirst = 0;
    uint64_t readAtStop = 0;
    uint32_t firstStamp = 0;
    uint32_t lastStamp = 0;
    int64_t stampGaps = 0;
    double seconds = 0;  // first frame received to the stop
    double cpu = 0;
    double sdkCpu = 0;
};

void SessionStream(benchmark::State& state) {
    const auto bits = static_cast<int32_t>(state.range(0));
    const auto wait = static_cast<int32_t>(state.range(1));
    const bool still = state.range(2) != 0;
    IsolatedRegistry registry;
    tavrin::platform::useExplicitDriveTable();
    SimulatedCamera::Options options;  // the device's timing, the sensor's pace
    options.scene = still ? tavrin::sim::Scene::Kind::Still : tavrin::sim::Scene::Kind::Moving;
    tavrin::sim::AttachedCamera camera(kDrive, options);
    Session session;
    const TavrinCamera handle = session.handle();
    if (handle == 0 || !Tavrin_SetColorMode(handle, bits) || !Tavrin_SetWaitTime(handle, wait)) {
        state.SkipWithError("the session did not open on the simulated camera");
        return;
    }
    const int32_t stride = (Tavrin_Width(handle) * bits / 8 + 3) / 4 * 4;
    const int32_t height = Tavrin_Height(handle);
    std::vector<uint8_t> frame(static_cast<size_t>(stride) * static_cast<size_t>(height));
    const auto frameSize = static_cast<int32_t>(frame.size());
    // The output of the 8-bit mode is the mosaic itself, stamp included.
    const bool stamped = bits == 8 && !still;

    StreamTally tally;
    for (auto _ : state) {
        tally = StreamTally{};
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (!Tavrin_StartPreview(handle)) {
            state.SkipWithError("streaming did not start");
            return;
        }
        const Clock::time_point end = Clock::now() + kStreamTime;
        Clock::time_point first{};
        while (Clock::now() < end) {
            if (Tavrin_GetImage(handle, frame.data(), frameSize, 1) != 1) {
                std::this_thread::sleep_for(kPollRest);
                continue;
            }
            if (tally.received == 0) {
                first = Clock::now();
                tally.producedAtFirst = camera->framesProduced();
                tally.readAtFirst = camera->framesRead();
            }
            ++tally.received;
            if (stamped) {
                const uint32_t stamp =
                    tavrin::sim::sequenceNumberInFrame(frame.data(), static_cast<size_t>(stride));
                if (tally.received == 1) {
                    tally.firstStamp = stamp;
                } else if (stamp > tally.lastStamp) {
                    tally.stampGaps += stamp - tally.lastStamp - 1;
                }
                tally.lastStamp = stamp;
            }
        }
        tally.producedAtStop = camera->framesProduced();
        tally.readAtStop = camera->framesRead();
        Tavrin_StopPreview(handle);
        tally.seconds = std::chrono::duration<double>(Clock::now() - first).count();
        tally.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        tally.sdkCpu = tally.cpu - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore);
    }
    if (tally.received < 2) {
        state.SkipWithError("fewer than two frames arrived");
        return;
    }
    const auto received = static_cast<double>(tally.received);
    // The first frame received was completed at or before producedAtFirst.
    const auto produced = static_cast<double>(tally.producedAtStop - tally.producedAtFirst + 1);
    state.counters["received_of_produced"] = received / produced;
    // The first frame received was read before readAtFirst was taken.
    const auto read = static_cast<double>(tally.readAtStop - tally.readAtFirst + 1);
    state.counters["read_of_produced"] = read / produced;
    state.counters["received_of_read"] = received / read;
    if (stamped) {
        state.counters["received_of_stamped"] =
            received / static_cast<double>(tally.lastStamp - tally.firstStamp + 1);
        state.counters["stamp_gaps"] = static_cast<double>(tally.stampGaps);
    }
    state.counters["fps"] = (received - 1) / tally.seconds;
    state.counters["cpu_us_per_frame"] = tally.cpu * 1e6 / received;
    state.counters["sdk_cpu_us_per_frame"] = tally.sdkCpu * 1e6 / received;
}
BENCHMARK(SessionStream)
    ->ArgNames({"bits", "wait_ms", "still"})
    ->Args({8, 0, 0})
    ->Args({24, 0, 0})
    ->Args({64, 0, 0})
    ->Args({24, 0, 1})
    ->Args({24, 1, 0})
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
