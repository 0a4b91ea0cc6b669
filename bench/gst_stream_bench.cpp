// The tavrinsrc element streaming into "fakesink sync=false" against the
// simulated camera at the device's timing and the sensor's pace (146.5
// frames per second), as gst-launch-1.0 would run it:
//
//   tavrinsrc ! video/x-raw,format=BGR ! fakesink sync=false
//
// Each repetition starts a pipeline, waits for its first frame, then
// measures for --seconds and stops it. Reported per repetition and as
// medians:
//   reached_of_produced  buffers that reached the sink / frames the camera
//                        completed from the first buffer measured to the last
//                        (the sensor's pace, from the buffers' timestamps)
//   reached_of_stamped   (8 bits, moving scene: the mosaic keeps the frame
//                        number the scene stamps into it) buffers / frame
//                        numbers from the first to the last
//   reached_of_announced buffers / frame notifications of the SDK over the
//                        same time: the share the element passed on
//   missed, dropped      of those notifications, frames the SDK replaced
//                        before the element copied them, and frames let go
//                        for want of a free buffer or room in the queue
//   fps                  buffers per second at the sink
//   element_us           processor time per buffer of the element's threads:
//                        the receiver (which runs the one copy, inside
//                        Tavrin_GetImage) and the streaming thread (create,
//                        push, the sink)
//   sdk_us               processor time per buffer of the SDK's threads
//                        (capture and reading, the simulated camera's
//                        rendering inside the reads)
//   copy_us              a memcpy of one frame, for scale
//
// Run after building build/release:
//   build/release/gst_stream_bench [--bits 24] [--seconds 10] [--repeat 3]
#include <gst/gst.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFramePeriodSeconds = 525 * 13e-6;
constexpr int kWidth = 656;
constexpr int kHeight = 494;
// The element is named "src"; GStreamer names its streaming thread after
// the pad, and the SDK's threads take the name of the receiver that starts
// them.
constexpr const char* kStreamingThread = "src:src";
constexpr const char* kReceiverThread = "tavrin-recv";

struct Options {
    int bits = 24;
    double seconds = 10;
    int repeat = 3;
    std::string scene = "moving";
};

struct Run {
    double reachedOfProduced = 0;
    double reachedOfStamped = 0;
    double reachedOfAnnounced = 0;
    double fps = 0;
    double elementUs = 0;
    double sdkUs = 0;
    uint64_t buffers = 0;
    uint64_t missed = 0;
    uint64_t dropped = 0;
};

// What the sink's pad saw while measuring.
struct Tally {
    std::atomic<bool> measuring{false};
    std::atomic<uint64_t> seen{0};
    uint64_t buffers = 0;
    GstClockTime firstPts = GST_CLOCK_TIME_NONE;
    GstClockTime lastPts = GST_CLOCK_TIME_NONE;
    uint32_t firstStamp = 0;
    uint32_t lastStamp = 0;
    bool stamped = false;
};

uint32_t frameStamp(GstBuffer* buffer) {
    uint8_t stamp[4] = {0, 0, 0, 0};
    gst_buffer_extract(buffer, static_cast<gsize>((kHeight - 1) * kWidth), stamp, 4);
    return stamp[0] | stamp[1] << 8 | stamp[2] << 16 | static_cast<uint32_t>(stamp[3]) << 24;
}

GstPadProbeReturn countBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto& tally = *static_cast<Tally*>(data);
    tally.seen.fetch_add(1);
    if (!tally.measuring.load()) {
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const uint32_t stamp = tally.stamped ? frameStamp(buffer) : 0;
    if (tally.buffers++ == 0) {
        tally.firstPts = GST_BUFFER_PTS(buffer);
        tally.firstStamp = stamp;
    }
    tally.lastPts = GST_BUFFER_PTS(buffer);
    tally.lastStamp = stamp;
    return GST_PAD_PROBE_OK;
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor clock of a thread of this process, by its id.
clockid_t threadClock(pid_t tid) {
    return static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
}

std::map<pid_t, std::string> threadNames() {
    std::map<pid_t, std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names[static_cast<pid_t>(std::stol(task.path().filename().string()))] = name;
    }
    return names;
}

// Processor seconds of the element's threads and of the SDK's.
struct Split {
    double element = 0;
    double sdk = 0;
};

// The receiver is the first thread of its name; those it started later
// (higher ids) are the SDK's.
Split cpuSplit() {
    Split split;
    bool receiverSeen = false;
    for (const auto& [tid, name] : threadNames()) {
        const double seconds = cpuSeconds(threadClock(tid));
        if (name == kStreamingThread) {
            split.element += seconds;
        } else if (name == kReceiverThread) {
            (receiverSeen ? split.sdk : split.element) += seconds;
            receiverSeen = true;
        }
    }
    return split;
}

const char* capsFor(int bits) {
    switch (bits) {
        case 8:
            return "video/x-bayer";
        case 16:
            return "video/x-raw,format=GRAY16_LE";
        case 32:
            return "video/x-raw,format=BGRx";
        case 64:
            return "video/x-raw,format=BGRA64_LE";
        default:
            return "video/x-raw,format=BGR";
    }
}

// The element's frame counts.
struct Counts {
    guint64 announced = 0;
    guint64 missed = 0;
    guint64 dropped = 0;
};

Counts counts(GstElement* source) {
    GstStructure* stats = nullptr;
    g_object_get(source, "stats", &stats, nullptr);
    Counts counts;
    if (stats != nullptr) {
        gst_structure_get_uint64(stats, "announced", &counts.announced);
        gst_structure_get_uint64(stats, "missed", &counts.missed);
        gst_structure_get_uint64(stats, "dropped", &counts.dropped);
        gst_structure_free(stats);
    }
    return counts;
}

bool waitForFirstBuffer(GstElement* pipeline, const Tally& tally) {
    GstBus* bus = gst_element_get_bus(pipeline);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    bool failed = false;
    while (tally.seen.load() == 0 && !failed && Clock::now() < deadline) {
        GstMessage* message = gst_bus_timed_pop_filtered(bus, 10 * GST_MSECOND, GST_MESSAGE_ERROR);
        failed = message != nullptr;
        if (message != nullptr) {
            gst_message_unref(message);
        }
    }
    gst_object_unref(bus);
    return tally.seen.load() > 0;
}

bool streamOnce(const Options& options, Run& run) {
    const std::string description = std::string("tavrinsrc name=src ! ") + capsFor(options.bits) +
                                    " ! fakesink name=sink sync=false";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (pipeline == nullptr) {
        return false;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    Tally tally;
    tally.stamped = options.bits == 8 && options.scene == "moving";
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, countBuffer, &tally, nullptr);

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    bool ok = waitForFirstBuffer(pipeline, tally);
    if (ok) {
        const Split before = cpuSplit();
        const Counts first = counts(source);
        tally.measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
        tally.measuring = false;
        const Counts last = counts(source);
        const Split after = cpuSplit();
        const auto buffers = static_cast<double>(tally.buffers);
        const double span = static_cast<double>(tally.lastPts - tally.firstPts) * 1e-9;
        ok = tally.buffers > 1 && span > 0;
        if (ok) {
            run.buffers = tally.buffers;
            run.reachedOfProduced = buffers / (std::round(span / kFramePeriodSeconds) + 1);
            run.fps = (buffers - 1) / span;
            run.elementUs = (after.element - before.element) * 1e6 / buffers;
            run.sdkUs = (after.sdk - before.sdk) * 1e6 / buffers;
            run.reachedOfAnnounced =
                buffers / static_cast<double>(last.announced - first.announced);
            run.missed = last.missed - first.missed;
            run.dropped = last.dropped - first.dropped;
            if (tally.stamped && tally.lastStamp > tally.firstStamp) {
                run.reachedOfStamped = buffers / (tally.lastStamp - tally.firstStamp + 1);
            }
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pad);
    gst_object_unref(source);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return ok;
}

double copyMicroseconds(int bits) {
    const size_t size = static_cast<size_t>((kWidth * bits / 8 + 3) / 4 * 4) * kHeight;
    std::vector<uint8_t> from(size, 1);
    std::vector<uint8_t> to(size);
    constexpr int kRounds = 200;
    const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int round = 0; round < kRounds; ++round) {
        from[static_cast<size_t>(round)] = static_cast<uint8_t>(round);
        std::memcpy(to.data(), from.data(), size);
    }
    const double elapsed = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    return to[kRounds - 1] == kRounds - 1 ? elapsed * 1e6 / kRounds : 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string name = argv[index];
        const char* value = argv[index + 1];
        if (name == "--bits") {
            options.bits = std::atoi(value);
        } else if (name == "--seconds") {
            options.seconds = std::atof(value);
        } else if (name == "--repeat") {
            options.repeat = std::atoi(value);
        } else if (name == "--scene") {
            options.scene = value;
        }
    }
    return options;
}

// The simulated camera, no host disks, and settings and a GStreamer
// registry of the benchmark's own.
std::filesystem::path prepareEnvironment(const Options& options) {
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("tavrin-gst-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    setenv("GST_PLUGIN_PATH", TAVRIN_PLUGIN_DIR, 0);
    setenv("GST_REGISTRY", (scratch / "gst-registry.bin").c_str(), 1);
    setenv("TAVRIN_REGISTRY", (scratch / "user.reg").c_str(), 1);
    setenv("TAVRIN_SIM_CAMERAS", "2", 1);
    setenv("TAVRIN_DRIVES", "", 1);
    setenv("TAVRIN_SIM_SCENE", options.scene.c_str(), 1);
    return scratch;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    const std::filesystem::path scratch = prepareEnvironment(options);
    gst_init(&argc, &argv);
    const double copyUs = copyMicroseconds(options.bits);
    std::printf("%d bits, %d x %d, %s scene, %g s a stream; memcpy of a frame %.1f us\n",
                options.bits, kWidth, kHeight, options.scene.c_str(), options.seconds, copyUs);
    std::printf("%19s %18s %20s %7s %10s %7s %7s %6s %7s\n", "reached_of_produced",
                "reached_of_stamped", "reached_of_announced", "fps", "element_us", "sdk_us",
                "buffers", "missed", "dropped");
    std::vector<Run> runs;
    for (int index = 0; index < options.repeat; ++index) {
        Run run;
        if (!streamOnce(options, run)) {
            std::fprintf(stderr, "the stream did not run\n");
            return 1;
        }
        std::printf("%19.4f %18.4f %20.4f %7.1f %10.1f %7.1f %7llu %6llu %7llu\n",
                    run.reachedOfProduced, run.reachedOfStamped, run.reachedOfAnnounced, run.fps,
                    run.elementUs, run.sdkUs, static_cast<unsigned long long>(run.buffers),
                    static_cast<unsigned long long>(run.missed),
                    static_cast<unsigned long long>(run.dropped));
        runs.push_back(run);
    }
    auto medianOf = [&runs](double Run::*field) {
        std::vector<double> values;
        for (const Run& run : runs) {
            values.push_back(run.*field);
        }
        return median(values);
    };
    std::printf(
        "median: reached %.4f of the camera's frames (%.4f of those announced), %.1f fps, "
        "element %.1f us, SDK %.1f us a frame (element / SDK %.2f, element / memcpy %.1f)\n",
        medianOf(&Run::reachedOfProduced), medianOf(&Run::reachedOfAnnounced), medianOf(&Run::fps),
        medianOf(&Run::elementUs), medianOf(&Run::sdkUs),
        medianOf(&Run::elementUs) / medianOf(&Run::sdkUs), medianOf(&Run::elementUs) / copyUs);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
