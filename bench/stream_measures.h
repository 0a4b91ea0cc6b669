// Measures shared by the streaming benchmarks: when the simulated camera
// completed a frame, and the processor time of single threads.
#pragma once

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "sim/sensor_layout.h"
#include "sim/simulated_camera.h"

namespace tavrin::bench {

using Clock = std::chrono::steady_clock;

inline double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// When each frame of a simulated camera at the sensor's pace completed.
// The camera completes frame n + k exactly k frame periods after frame n,
// counted from its last start command; the constructor finds when one frame
// completed by watching the count of frames produced turn over (it spins
// for up to one frame period, so take it after the start and leave its
// processor time out of what is measured: syncCpuSeconds() says how much).
class SensorClock {
  public:
    explicit SensorClock(const sim::SimulatedCamera& camera) {
        const double cpuBefore = bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        // The frame completed between the start of the look that did not
        // see it and the end of the look that did; a turnover counts when
        // those lie a few microseconds apart (a thread preempted in between
        // could not say when the frame completed).
        constexpr auto kPrecision = std::chrono::microseconds(10);
        Clock::time_point previousStart = Clock::now();
        uint64_t previous = camera.framesProduced();
        for (;;) {
            const Clock::time_point start = Clock::now();
            const uint64_t produced = camera.framesProduced();
            const Clock::time_point end = Clock::now();
            if (produced != previous && end - previousStart <= kPrecision) {
                completedAt_ = previousStart + (end - previousStart) / 2;
                reference_ = produced;
                break;
            }
            previous = produced;
            previousStart = start;
        }
        cpuSeconds_ = bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    }

    Clock::time_point completed(uint64_t sequence) const {
        const auto frames = static_cast<int64_t>(sequence) - static_cast<int64_t>(reference_);
        return completedAt_ + frames * sim::kSensorFramePeriod;
    }

    // Milliseconds from the completion of frame sequence to at.
    double ageMs(uint64_t sequence, Clock::time_point at) const {
        return std::chrono::duration<double, std::milli>(at - completed(sequence)).count();
    }

    double syncCpuSeconds() const { return cpuSeconds_; }

  private:
    Clock::time_point completedAt_;
    uint64_t reference_ = 0;
    double cpuSeconds_ = 0;
};

// Processor seconds of every thread of the process, by thread id, from the
// scheduler's own accounting (nanoseconds, unlike the tick counts of stat).
inline std::map<long, double> threadCpuSeconds() {
    std::map<long, double> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return threads;
    }
    while (dirent* entry = readdir(tasks)) {
        const long id = std::strtol(entry->d_name, nullptr, 10);
        if (id <= 0) {
            continue;
        }
        const std::string path = "/proc/self/task/" + std::string(entry->d_name) + "/schedstat";
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            unsigned long long runNs = 0;
            if (std::fscanf(file, "%llu", &runNs) == 1) {
                threads[id] = static_cast<double>(runNs) * 1e-9;
            }
            std::fclose(file);
        }
    }
    closedir(tasks);
    return threads;
}

}  // namespace tavrin::bench
