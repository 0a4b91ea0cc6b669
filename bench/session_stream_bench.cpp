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
//                         polls and copies (not the benchmark's own
//                         measuring of frame ages)
//   sdk_cpu_us_per_frame  the same without the application's thread
//   calls_per_frame       Tavrin_GetImage calls per frame received: the
//                         application's thread costs about as much as it
//                         makes calls, and it makes more the less its rests
//                         are stretched by a busy processor
//   capture_cpu_us_per_frame, reading_cpu_us_per_frame
//                         the two threads the stream starts, in the order
//                         they start (the session's capture thread, then the
//                         device's reading thread, which also runs the
//                         simulated camera's drawing inside its reads)
//   polls_per_frame       status polls the reading thread made per frame it
//                         read (the camera's transfers that are not frame
//                         reads)
//   age_ms_median, age_ms_mean
//                         moving scene, 8, 24 and 32 bits: from the camera
//                         completing a frame to the application holding it.
//                         At 8 bits the sequence number stamped in the frame
//                         says which frame it is; at 24 and 32 bits the
//                         demosaic has mixed the stamp into its neighbours,
//                         and the frame is the one whose noise gives the
//                         greens of a row of the received frame exactly
//   frames_unmatched      frames whose number could not be told that way
//
// Arguments: bits per pixel, wait time in milliseconds, scene (0 moving,
// 1 still: no noise or disc to render, which shows the camera's share).
//
// SaturatedSessions: several simulated cameras in one process, each streamed
// at 64 bits with every image adjustment on (hue 30, saturation 40, gamma 80,
// contrast 20, sharpness 10, brightness 20, automatic white balance) and wait
// time 0 by an application thread of its own that calls Tavrin_GetImage in a
// loop, for three seconds. The sessions' pipelines need more processor time
// than the machine has, so the question is how the frames they manage to
// process are shared out:
//   processed               frames the sessions ran through the pipeline,
//                           counted from the "no error" notification that
//                           each processed frame posts to the session's
//                           notification window while the automatic iris is
//                           off (it is, here)
//   delivered               frames Tavrin_GetImage returned
//   delivered_of_processed  the two above divided, all cameras together
//   worst_camera            the lowest delivered / processed of one camera
//   processed_per_s, delivered_per_s
//   cpu_us_per_processed    processor time of the whole process per frame
//                           processed
//   sdk_cpu_us_per_processed  the same without the application threads (their
//                           copies grow with the share of frames delivered)
//
// Argument: the number of cameras.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "TavrinSdk.h"
#include "isolated_registry.h"
#include "platform/registry/registry.h"
#include "platform/storage/drive_table.h"
#include "sim/scene.h"
#include "sim/simulated_camera.h"
#include "stream_measures.h"

namespace {

using tavrin::bench::Clock;
using tavrin::bench::cpuSeconds;
using tavrin::bench::IsolatedRegistry;
using tavrin::sim::SimulatedCamera;

constexpr auto kStreamTime = std::chrono::seconds(2);
// The application's rest between polls that find no new frame.
constexpr auto kPollRest = std::chrono::microseconds(100);
constexpr int kDrive = 2;
constexpr const char* kReceiverClass = "SessionStreamBenchReceiver";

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

// Tells which frame of the moving scene a received 24- or 32-bit frame is.
// Each output green is the mean (rounded down) of the two green samples of
// the 2 x 2 block whose lower-right sample is the pixel's; the noise makes
// the greens of a whole row differ from frame to frame, so the frame whose
// raw samples give the received row exactly is the one received.
class FrameMatcher {
  public:
    // The number of the received frame among first..last (newest first),
    // or 0 when none matches.
    uint64_t identify(const uint8_t* image, size_t stride, int bytesPerPixel, uint64_t first,
                      uint64_t last) {
        const uint8_t* row = image + kRow * stride;
        for (uint64_t sequence = last; sequence >= first && sequence > 0; --sequence) {
            const std::vector<uint8_t>& raw = rawRows(sequence);
            const uint8_t* above = raw.data();
            const uint8_t* at = raw.data() + tavrin::sim::kSensorWidth;
            bool same = true;
            for (int x = 1; x < tavrin::sim::kSensorWidth && same; ++x) {
                // Green sites of the RGGB mosaic: row + column odd.
                const bool greenHere = ((kRow + x) & 1) != 0;
                const int a = greenHere ? at[x] : at[x - 1];
                const int b = greenHere ? above[x - 1] : above[x];
                same = row[x * bytesPerPixel + 1] == (a + b) / 2;
            }
            if (same) {
                forgetBefore(sequence);
                return sequence;
            }
        }
        return 0;
    }

  private:
    static constexpr int kRow = 201;

    // Raw rows kRow - 1 and kRow of a frame at the power-on sensor words.
    const std::vector<uint8_t>& rawRows(uint64_t sequence) {
        auto found = rows_.find(sequence);
        if (found != rows_.end()) {
            return found->second;
        }
        frame_.resize(tavrin::sim::kFrameReadLength);
        scene_.render(sequence, tavrin::sim::kUnityGlobalGain, tavrin::sim::kUnityExposure,
                      frame_.data());
        const uint8_t* above = frame_.data() + (kRow - 1) * tavrin::sim::kLinePitch;
        std::vector<uint8_t> rows(above, above + tavrin::sim::kSensorWidth);
        rows.insert(rows.end(), above + tavrin::sim::kLinePitch,
                    above + tavrin::sim::kLinePitch + tavrin::sim::kSensorWidth);
        return rows_.emplace(sequence, std::move(rows)).first->second;
    }

    void forgetBefore(uint64_t sequence) {
        rows_.erase(rows_.begin(), rows_.lower_bound(sequence));
    }

    tavrin::sim::Scene scene_ = tavrin::sim::Scene::moving();
    std::vector<uint8_t> frame_;
    std::map<uint64_t, std::vector<uint8_t>> rows_;
};

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The processor seconds of the threads that are not in before, by thread id.
std::map<long, double> newThreads(const std::map<long, double>& before) {
    std::map<long, double> threads;
    for (const auto& [id, seconds] : tavrin::bench::threadCpuSeconds()) {
        if (before.count(id) == 0) {
            threads[id] = seconds;
        }
    }
    return threads;
}

LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class of the hidden windows that receive the sessions' notifications.
void registerReceiverClass() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = passOn;
    windowClass.lpszClassName = kReceiverClass;
    RegisterClassExA(&windowClass);  // once per process; later calls fail harmlessly
}

// A hidden window of the benchmark's thread.
class ReceiverWindow {
  public:
    ReceiverWindow() {
        registerReceiverClass();
        window_ = CreateWindowExA(0, kReceiverClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr);
    }
    ~ReceiverWindow() {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }
    ReceiverWindow(const ReceiverWindow&) = delete;
    ReceiverWindow& operator=(const ReceiverWindow&) = delete;
    HWND window() const { return window_; }

  private:
    HWND window_ = nullptr;
};

// Starts the stream: a plain preview, or with a frame notification to
// notified for each frame. The preview window a notified stream also makes
// is a zero-size child of the hidden receiver, never shown.
bool startStream(TavrinCamera handle, HWND notified) {
    if (notified == nullptr) {
        return Tavrin_StartPreview(handle) == 1;
    }
    Tavrin_SetPreviewWindow(handle, notified, 0, 0, 0, 0);
    return Tavrin_CallBackPreview(handle, notified, nullptr, 0, 1) == 1;
}

// The application that sleeps in its message loop until the session
// announces a frame, then takes it once (several waiting announcements are
// one frame: the session keeps only the newest). Returns at end.
template <typename TakeFrame>
void takeNotifiedFrames(HWND window, Clock::time_point end, TakeFrame takeFrame) {
    constexpr UINT kStreamEnd = WM_APP + 60;
    std::jthread stopper([window, end] {
        std::this_thread::sleep_until(end);
        PostMessageA(window, kStreamEnd, 0, 0);
    });
    MSG msg;
    while (GetMessageA(&msg, window, 0, 0) > 0 && msg.message != kStreamEnd) {
        if (msg.message != TAVRIN_MSG_FRAME) {
            continue;
        }
        while (PeekMessageA(&msg, window, TAVRIN_MSG_FRAME, TAVRIN_MSG_FRAME, PM_REMOVE)) {
        }
        takeFrame();
    }
}

struct StreamTally {
    int64_t received = 0;
    int64_t calls = 0;  // Tavrin_GetImage calls from the first frame received
    uint64_t producedAtFirst = 0;
    uint64_t producedAtStop = 0;
    uint64_t readAtFirst = 0;
    uint64_t readAtStop = 0;
    uint32_t firstStamp = 0;
    uint32_t lastStamp = 0;
    int64_t stampGaps = 0;
    uint64_t transfersAtFirst = 0;
    uint64_t transfersAtStop = 0;
    std::vector<double> agesMs;
    int64_t unmatched = 0;
    double seconds = 0;  // first frame received to the stop
    double cpu = 0;
    double sdkCpu = 0;
    double measuringCpu = 0;               // the application thread's, telling frames apart
    std::vector<double> streamThreadsCpu;  // the threads the stream started
};

void SessionStream(benchmark::State& state) {
    const auto bits = static_cast<int32_t>(state.range(0));
    const auto wait = static_cast<int32_t>(state.range(1));
    const bool still = state.range(2) != 0;
    const bool notified = state.range(3) != 0;
    IsolatedRegistry registry;
    ReceiverWindow receiver;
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
    const bool matched = (bits == 24 || bits == 32) && !still;

    StreamTally tally;
    for (auto _ : state) {
        tally = StreamTally{};
        FrameMatcher matcher;
        const std::map<long, double> threadsBefore = tavrin::bench::threadCpuSeconds();
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (!startStream(handle, notified ? receiver.window() : nullptr)) {
            state.SkipWithError("streaming did not start");
            return;
        }
        std::unique_ptr<tavrin::bench::SensorClock> sensorClock;
        if (stamped || matched) {
            sensorClock = std::make_unique<tavrin::bench::SensorClock>(*camera);
            tally.measuringCpu += sensorClock->syncCpuSeconds();
        }
        const Clock::time_point end = Clock::now() + kStreamTime;
        Clock::time_point first{};
        uint64_t lastMatched = 0;
        // Takes the newest frame; false when none waits.
        const auto takeFrame = [&] {
            tally.calls += tally.received > 0 ? 1 : 0;
            if (Tavrin_GetImage(handle, frame.data(), frameSize, 1) != 1) {
                return false;
            }
            const Clock::time_point held = Clock::now();
            if (tally.received == 0) {
                first = held;
                tally.producedAtFirst = camera->framesProduced();
                tally.readAtFirst = camera->framesRead();
                tally.transfersAtFirst = camera->transfers();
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
                tally.agesMs.push_back(sensorClock->ageMs(stamp, held));
            }
            if (matched) {
                const double matchBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                const uint64_t newest = camera->framesProduced();
                const uint64_t oldest = std::max(lastMatched + 1, newest > 8 ? newest - 8 : 1);
                const uint64_t sequence = matcher.identify(
                    frame.data(), static_cast<size_t>(stride), bits / 8, oldest, newest);
                if (sequence != 0) {
                    tally.agesMs.push_back(sensorClock->ageMs(sequence, held));
                    lastMatched = sequence;
                } else {
                    ++tally.unmatched;
                }
                tally.measuringCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - matchBefore;
            }
            return true;
        };
        if (notified) {
            takeNotifiedFrames(receiver.window(), end, takeFrame);
        } else {
            while (Clock::now() < end) {
                if (!takeFrame()) {
                    std::this_thread::sleep_for(kPollRest);
                }
            }
        }
        tally.producedAtStop = camera->framesProduced();
        tally.readAtStop = camera->framesRead();
        tally.transfersAtStop = camera->transfers();
        for (const auto& [id, seconds] : newThreads(threadsBefore)) {
            tally.streamThreadsCpu.push_back(seconds);
        }
        Tavrin_StopPreview(handle);
        tally.seconds = std::chrono::duration<double>(Clock::now() - first).count();
        tally.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - tally.measuringCpu;
        tally.sdkCpu =
            tally.cpu + tally.measuringCpu - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore);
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
    state.counters["calls_per_frame"] = static_cast<double>(tally.calls) / (received - 1);
    // Thread ids grow in the order the threads start: capture, then reading.
    if (tally.streamThreadsCpu.size() == 2) {
        state.counters["capture_cpu_us_per_frame"] = tally.streamThreadsCpu[0] * 1e6 / received;
        state.counters["reading_cpu_us_per_frame"] = tally.streamThreadsCpu[1] * 1e6 / received;
    }
    const auto transfers = static_cast<double>(tally.transfersAtStop - tally.transfersAtFirst);
    const auto framesRead = static_cast<double>(tally.readAtStop - tally.readAtFirst);
    if (framesRead > 0) {
        state.counters["polls_per_frame"] = (transfers - framesRead) / framesRead;
    }
    if (!tally.agesMs.empty()) {
        state.counters["age_ms_median"] = median(tally.agesMs);
        state.counters["age_ms_mean"] =
            std::accumulate(tally.agesMs.begin(), tally.agesMs.end(), 0.0) /
            static_cast<double>(tally.agesMs.size());
    }
    if (matched) {
        state.counters["frames_unmatched"] = static_cast<double>(tally.unmatched);
    }
}
BENCHMARK(SessionStream)
    ->ArgNames({"bits", "wait_ms", "still", "notified"})
    ->Args({8, 0, 0, 0})
    ->Args({24, 0, 0, 0})
    ->Args({64, 0, 0, 0})
    ->Args({24, 0, 1, 0})
    ->Args({24, 1, 0, 0})
    ->Args({8, 0, 0, 1})
    ->Args({24, 0, 0, 1})
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- Several saturated sessions ----------------------------------------------

constexpr auto kSaturatedStreamTime = std::chrono::seconds(3);

struct Adjustment {
    int32_t id;
    int32_t value;
};
constexpr Adjustment kEveryAdjustment[] = {
    {TAVRIN_HUE, 30},
    {TAVRIN_SATURATION, 40},
    {TAVRIN_GAMMA, 80},
    {TAVRIN_CONTRAST, 20},
    {TAVRIN_SHARPNESS, 10},
    {TAVRIN_BRIGHTNESS, 20},
    {TAVRIN_BAYER_GAIN_AUTO, 1},
};

struct CameraTally {
    int64_t processed = 0;
    int64_t delivered = 0;
    double applicationCpu = 0;  // seconds of the application thread
};

// Counts the frame-processed notifications waiting for window.
int64_t takeProcessedNotifications(HWND window) {
    int64_t processed = 0;
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
        if (msg.message == TAVRIN_MSG_ERROR && msg.lParam == TAVRIN_OK) {
            ++processed;
        }
    }
    return processed;
}

// One application thread: opens camera number index with a notification
// window of its own, waits at start for the others, streams until end and
// counts. Opening and releasing take turns with the other threads.
class CameraStream {
  public:
    CameraStream(int index, std::mutex& turns, std::barrier<>& started)
        : index_(index), turns_(turns), started_(started) {}

    void run(Clock::duration streamTime) {
        const double cpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        window_ = CreateWindowExA(0, kReceiverClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr);
        const bool opened = window_ != nullptr && open();
        started_.arrive_and_wait();
        if (opened && Tavrin_StartPreview(handle_) == 1) {
            stream(streamTime);
        }
        close();
        tally_.applicationCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    }

    const CameraTally& tally() const { return tally_; }
    bool ok() const { return ok_; }

  private:
    bool open() {
        std::lock_guard turn(turns_);
        handle_ = Tavrin_Initialize(window_);
        if (handle_ == 0 || Tavrin_SetDeviceNumber(handle_, index_) != 1 ||
            Tavrin_SetColorMode(handle_, 64) != 1 || Tavrin_SetWaitTime(handle_, 0) != 1) {
            return false;
        }
        for (const Adjustment& a : kEveryAdjustment) {
            if (Tavrin_SetFilterValue(handle_, a.id, a.value) != 1) {
                return false;
            }
        }
        frame_.resize(static_cast<size_t>(656 * 8) * 494);
        return true;
    }

    void stream(Clock::duration streamTime) {
        takeProcessedNotifications(window_);  // codes of the opening
        const auto size = static_cast<int32_t>(frame_.size());
        const Clock::time_point end = Clock::now() + streamTime;
        while (Clock::now() < end) {
            if (Tavrin_GetImage(handle_, frame_.data(), size, 1) == 1) {
                ++tally_.delivered;
            } else {
                std::this_thread::sleep_for(kPollRest);
            }
            tally_.processed += takeProcessedNotifications(window_);
        }
        Tavrin_StopPreview(handle_);
        tally_.processed += takeProcessedNotifications(window_);
        ok_ = tally_.processed > 0;
    }

    void close() {
        {
            std::lock_guard turn(turns_);
            if (handle_ != 0) {
                Tavrin_Release(handle_);
            }
        }
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }

    const int index_;
    std::mutex& turns_;
    std::barrier<>& started_;
    HWND window_ = nullptr;
    TavrinCamera handle_ = 0;
    std::vector<uint8_t> frame_;
    CameraTally tally_;
    bool ok_ = false;
};

void SaturatedSessions(benchmark::State& state) {
    const auto cameras = static_cast<int>(state.range(0));
    IsolatedRegistry registry;
    tavrin::platform::useExplicitDriveTable();
    registerReceiverClass();
    std::vector<std::unique_ptr<tavrin::sim::AttachedCamera>> attached;
    for (int i = 0; i < cameras; ++i) {
        // Drives 1 to 4, where the device object looks for cameras; moving
        // scene, the device's timing and pace.
        SimulatedCamera::Options options;
        attached.push_back(std::make_unique<tavrin::sim::AttachedCamera>(1 + i, options));
    }

    std::vector<CameraTally> tallies;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        std::mutex turns;
        std::barrier started(cameras);
        std::vector<std::unique_ptr<CameraStream>> streams;
        for (int i = 0; i < cameras; ++i) {
            streams.push_back(std::make_unique<CameraStream>(i, turns, started));
        }
        std::vector<std::thread> threads;
        for (auto& s : streams) {
            threads.emplace_back([&s] { s->run(kSaturatedStreamTime); });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        tallies.clear();
        for (const auto& s : streams) {
            if (!s->ok()) {
                state.SkipWithError("a camera did not open, start or process frames");
                return;
            }
            tallies.push_back(s->tally());
        }
    }
    double processed = 0;
    double delivered = 0;
    double worst = 1;
    double applicationCpu = 0;
    for (const CameraTally& t : tallies) {
        applicationCpu += t.applicationCpu;
        processed += static_cast<double>(t.processed);
        delivered += static_cast<double>(t.delivered);
        worst =
            std::min(worst, static_cast<double>(t.delivered) / static_cast<double>(t.processed));
    }
    const double seconds = std::chrono::duration<double>(kSaturatedStreamTime).count();
    state.counters["processed"] = processed;
    state.counters["delivered"] = delivered;
    state.counters["delivered_of_processed"] = delivered / processed;
    state.counters["worst_camera"] = worst;
    state.counters["processed_per_s"] = processed / seconds;
    state.counters["delivered_per_s"] = delivered / seconds;
    state.counters["cpu_us_per_processed"] = cpu * 1e6 / processed;
    state.counters["sdk_cpu_us_per_processed"] = (cpu - applicationCpu) * 1e6 / processed;
}
BENCHMARK(SaturatedSessions)
    ->ArgNames({"cameras"})
    ->DenseRange(1, 4)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
