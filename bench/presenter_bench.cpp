// The display module at work: the simulated camera streams at the sensor's
// pace (146.5 frames per second) into a top-level preview window shown on
// an X server of the benchmark's own (Xvfb, started with -displayfd), with
// a callback window counting the frames the session delivered. Run with
// MIT-SHM, with plain PutImage requests (TAVRIN_DISPLAY_SHM=off), and with
// the display turned off (TAVRIN_DISPLAY=off: the preview in memory alone,
// as the library drew it before it had a display), each stream about three
// seconds.
//
// Counters (one stream per repetition):
//   presented_of_delivered  pictures the X server took from the presenter /
//                           frames the session delivered in that time
//   presenter_us_per_frame  processor time of the presenter thread per
//                           frame delivered (waking, copying the surface
//                           into the shared segment, the request, the
//                           completion event)
//   memcpy_us_per_frame     a memcpy of one frame of the window's surface
//                           (656 x 494 x 4 bytes), timed in the same run
//   presenter_of_memcpy     the two above divided
//   fps                     frames delivered per second
//   process_us_per_frame    processor time of the whole process per frame
//                           delivered (the X server's own is not counted)
//
// Needs Xvfb (scripts/setup.sh installs it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TavrinSdk.h"
#include "isolated_registry.h"
#include "platform/registry/registry.h"
#include "platform/storage/drive_table.h"
#include "platform/windows/screen_presenter.h"
#include "sim/simulated_camera.h"

extern char** environ;

namespace {

using tavrin::bench::IsolatedRegistry;
using Clock = std::chrono::steady_clock;

constexpr auto kStreamTime = std::chrono::seconds(3);
constexpr int kDrive = 2;
constexpr int kCallbackWaitMs = 0;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double threadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

enum Shown { kInMemory = 0, kSharedMemory = 1, kPlainRequests = 2 };

// Xvfb for the length of the run; DISPLAY names it.
class Xvfb {
  public:
    Xvfb() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        constexpr int kDisplayFd = 200;
        const std::string fd = std::to_string(kDisplayFd);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                              "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        for (char c = 0; pid_ > 0;) {
            pollfd waiting{fds[0], POLLIN, 0};
            if (poll(&waiting, 1, 20000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            setenv("DISPLAY", (":" + number).c_str(), 1);
            ready_ = true;
        }
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

LRESULT countFrames(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TAVRIN_MSG_FRAME && wParam != 0) {
        auto* frames = reinterpret_cast<int64_t*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        ++*frames;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// CPU time of one memcpy of a surface frame, median of a few rounds.
double memcpyMicroseconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes, 0);
    constexpr int kCopies = 200;
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round) {
        const double before = threadCpuSeconds();
        for (int i = 0; i < kCopies; ++i) {
            from[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        rounds.push_back((threadCpuSeconds() - before) * 1e6 / kCopies);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

void PresentedPreview(benchmark::State& state) {
    const auto shown = static_cast<Shown>(state.range(0));
    if (shown == kPlainRequests) {
        setenv("TAVRIN_DISPLAY_SHM", "off", 1);
    } else {
        unsetenv("TAVRIN_DISPLAY_SHM");
    }
    if (shown == kInMemory) {
        setenv("TAVRIN_DISPLAY", "off", 1);
    } else {
        unsetenv("TAVRIN_DISPLAY");
    }
    IsolatedRegistry registry;
    tavrin::platform::useExplicitDriveTable();
    tavrin::sim::SimulatedCamera::Options options;  // the device's timing, the sensor's pace
    tavrin::sim::AttachedCamera camera(kDrive, options);

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = countFrames;
    windowClass.lpszClassName = "PresenterBenchCounter";
    RegisterClassExA(&windowClass);
    // Hidden, so that it is not shown: the preview is the one window on the screen.
    const HWND counter = CreateWindowExA(0, "PresenterBenchCounter", "", 0, 0, 0, 0, 0, nullptr,
                                         nullptr, nullptr, nullptr);
    int64_t delivered = 0;
    SetWindowLongPtrA(counter, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&delivered));

    const TavrinCamera handle = Tavrin_Initialize(nullptr);
    if (handle == 0 || !Tavrin_SetColorMode(handle, 24) ||
        !Tavrin_SetWaitTime(handle, kCallbackWaitMs)) {
        state.SkipWithError("the session did not open on the simulated camera");
        return;
    }
    const size_t surfaceBytes =
        static_cast<size_t>(Tavrin_Width(handle)) * static_cast<size_t>(Tavrin_Height(handle)) * 4;

    double presented = 0;
    double presenterUs = 0;
    double processUs = 0;
    double fps = 0;
    bool shared = false;
    for (auto _ : state) {
        if (!Tavrin_CallBackPreview(handle, counter, nullptr, 0, 1)) {
            state.SkipWithError("the preview did not start");
            return;
        }
        // The window appears and the stream settles; then the measurement.
        const auto settle = Clock::now() + std::chrono::milliseconds(500);
        MSG msg;
        while (Clock::now() < settle) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        TavrinPresenterStats before{};
        if (tavrin::platform::presenterStatistics(before) != (shown != kInMemory)) {
            state.SkipWithError("the preview is not where it was asked for");
            Tavrin_Close(handle);
            return;
        }
        const int64_t deliveredBefore = delivered;
        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < kStreamTime) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        TavrinPresenterStats after{};
        tavrin::platform::presenterStatistics(after);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const auto frames = static_cast<double>(delivered - deliveredBefore);
        Tavrin_Close(handle);  // stops and closes the preview window
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        if (frames < 1) {
            state.SkipWithError("no frame was delivered");
            return;
        }
        presented = static_cast<double>(after.imagesComplete - before.imagesComplete) / frames;
        presenterUs =
            static_cast<double>(after.cpuNanoseconds - before.cpuNanoseconds) / 1e3 / frames;
        processUs = process * 1e6 / frames;
        fps = frames / seconds;
        shared = after.sharedMemory != 0;
    }
    const double copyUs = memcpyMicroseconds(surfaceBytes);
    if (shown != kInMemory) {
        state.counters["presented_of_delivered"] = presented;
        state.counters["presenter_us_per_frame"] = presenterUs;
        state.counters["presenter_of_memcpy"] = presenterUs / copyUs;
        state.counters["shared_memory"] = shared ? 1 : 0;
    }
    state.counters["memcpy_us_per_frame"] = copyUs;
    state.counters["process_us_per_frame"] = processUs;
    state.counters["fps"] = fps;
    Tavrin_Release(handle);
    DestroyWindow(counter);
    UnregisterClassA("PresenterBenchCounter", nullptr);
}

BENCHMARK(PresentedPreview)
    ->ArgName("shown")
    ->Arg(kSharedMemory)
    ->Arg(kPlainRequests)
    ->Arg(kInMemory)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Xvfb server;
    if (!server.ready()) {
        std::fprintf(stderr, "presenter_bench: Xvfb did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
