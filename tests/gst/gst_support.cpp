/*
 * Helpers shared by the plugin's tests. Pipeline owns the top-level element that gst_parse_launch
 * builds: it waits on state changes, pulls samples from the appsink named sink, and pops error or
 * end-of-stream messages from the bus. formatOf and bytesOf read a sample, and blockMeans with
 * meanDifference reduce two frames to one number for comparison. runProgram runs command-line
 * tools under timeout(1) and collects their output, ScratchFolder makes a folder per object, and
 * resetCameraSettings and sdkSnapshot each open and release an SDK session of their own.
 */
#include "gst_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>

namespace tavrin::gsttest {

namespace {

// Upper bound on the wait for an asynchronous state change in setState.
constexpr auto kStateChangeTimeout = std::chrono::seconds(10);

// Converts to GstClockTime nanoseconds: 5000 ms gives 5000 × 1000000 = 5000000000.
GstClockTime nanoseconds(std::chrono::milliseconds duration) {
    return static_cast<GstClockTime>(duration.count()) * GST_MSECOND;
}

// Row length rounded up to a multiple of 4 by adding 3 and clearing the two low bits: 10 pixels at
// 3 bytes is 30, which becomes 32; 656 at 3 bytes is 1968, which stays as it is.
size_t rowStride(int width, int bytesPerPixel) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel) + 3) & ~size_t{3};
}

}  // namespace

// gst_parse_launch can return an element together with an error; any error drops that element, so
// valid() is false and parseError() holds the message.
Pipeline::Pipeline(const std::string& description) {
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        parseError_ = error->message;
        g_error_free(error);
        if (pipeline_ != nullptr) {
            gst_object_unref(pipeline_);
            pipeline_ = nullptr;
        }
    }
}

// Going to NULL before the unref stops the streaming threads and lets the elements free what they
// hold; the unref then drops Pipeline's only reference.
Pipeline::~Pipeline() {
    if (pipeline_ != nullptr) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
}

// gst_bin_get_by_name returns a new reference; it is dropped at once and the pointer is handed out
// borrowed, which holds because the bin keeps its own reference while the pipeline lives.
GstElement* Pipeline::element(const char* name) const {
    GstElement* found = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    if (found != nullptr) {
        gst_object_unref(found);
    }
    return found;
}

bool Pipeline::setState(GstState state) {
    // SUCCESS and NO_PREROLL return at once; ASYNC waits up to 10 seconds for the change to
    // finish.
    GstStateChangeReturn result = gst_element_set_state(pipeline_, state);
    if (result == GST_STATE_CHANGE_ASYNC) {
        result =
            gst_element_get_state(pipeline_, nullptr, nullptr, nanoseconds(kStateChangeTimeout));
    }
    // A change still pending after the wait counts as failed; NO_PREROLL, which live sources
    // report, counts as done.
    return result != GST_STATE_CHANGE_FAILURE && result != GST_STATE_CHANGE_ASYNC;
}

Sample Pipeline::pull(std::chrono::milliseconds timeout) {
    GstElement* sink = element("sink");
    if (sink == nullptr) {
        return nullptr;
    }
    // try_pull_sample returns null on timeout or end of stream; otherwise the Sample owns the
    // returned reference.
    return Sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), nanoseconds(timeout)));
}

std::string Pipeline::waitForError(std::chrono::milliseconds timeout) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Messages of other types posted before the first error are discarded from the bus; with the
    // zero timeout that whyNoSample uses, only an error that is already posted is found.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, nanoseconds(timeout), GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (message == nullptr) {
        return "";
    }
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    // The message text comes first, then GStreamer's debug string in brackets, so a search can
    // find words from either one.
    std::string text = error != nullptr ? error->message : "(no text)";
    if (debug != nullptr) {
        text += std::string(" [") + debug + "]";
    }
    g_clear_error(&error);
    g_free(debug);
    gst_message_unref(message);
    return text;
}

bool Pipeline::waitForEos(std::chrono::milliseconds timeout) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    // An error also ends the wait, so it returns false at once rather than after the full timeout.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, nanoseconds(timeout),
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    const bool eos = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) {
        gst_message_unref(message);
    }
    return eos;
}

SampleFormat formatOf(GstSample* sample) {
    SampleFormat format;
    const GstCaps* caps = gst_sample_get_caps(sample);
    // Missing or empty caps leave every field at its default, empty strings and zeros.
    if (caps == nullptr || gst_caps_get_size(caps) == 0) {
        return format;
    }
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    format.mediaType = gst_structure_get_name(structure);
    const char* name = gst_structure_get_string(structure, "format");
    format.format = name != nullptr ? name : "";
    // A missing width, height or framerate leaves its field at 0, because these getters leave the
    // out value untouched when the field is absent.
    gst_structure_get_int(structure, "width", &format.width);
    gst_structure_get_int(structure, "height", &format.height);
    gst_structure_get_fraction(structure, "framerate", &format.framerateNumerator,
                               &format.framerateDenominator);
    return format;
}

std::vector<uint8_t> bytesOf(GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    // A missing buffer or a failed map gives an empty vector.
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {};
    }
    // The bytes are copied out, so the vector stays usable after the buffer is unmapped and the
    // sample is dropped.
    std::vector<uint8_t> bytes(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
    return bytes;
}

std::vector<double> blockMeans(const std::vector<uint8_t>& pixels, int width, int height,
                               int bytesPerPixel, int block) {
    const size_t stride = rowStride(width, bytesPerPixel);
    std::vector<double> means;
    // A buffer shorter than stride × height gives no means, and meanDifference then returns
    // HUGE_VAL.
    if (pixels.size() < stride * static_cast<size_t>(height)) {
        return means;
    }
    // Only whole blocks count: 656 × 494 in 16-pixel blocks gives 41 across and 30 down, leaving
    // out the last 14 rows, for 41 × 30 × 3 = 3690 means.
    for (int top = 0; top + block <= height; top += block) {
        for (int left = 0; left + block <= width; left += block) {
            double sums[3] = {0, 0, 0};
            for (int row = top; row < top + block; ++row) {
                const uint8_t* pixel = pixels.data() + static_cast<size_t>(row) * stride +
                                       static_cast<size_t>(left * bytesPerPixel);
                for (int column = 0; column < block; ++column, pixel += bytesPerPixel) {
                    // Only the first three bytes of each pixel are summed, so any fourth byte is
                    // skipped.
                    for (int channel = 0; channel < 3; ++channel) {
                        sums[channel] += pixel[channel];
                    }
                }
            }
            for (const double sum : sums) {
                // Each sum is divided by the block's pixel count, 256 for a 16-pixel block, and
                // the means go in B, G, R order.
                means.push_back(sum / (block * block));
            }
        }
    }
    return means;
}

double meanDifference(const std::vector<double>& a, const std::vector<double>& b) {
    // Empty or unequal lists give HUGE_VAL, so any EXPECT_LT bound fails.
    if (a.empty() || a.size() != b.size()) {
        return HUGE_VAL;
    }
    double total = 0;
    for (size_t index = 0; index < a.size(); ++index) {
        total += std::fabs(a[index] - b[index]);
    }
    return total / static_cast<double>(a.size());
}

// The child gets the current environment with the given variables set over it; its output is its
// standard output followed by its standard error, not interleaved.
ProgramRun runProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      int timeoutSeconds) {
    // timeout(1) ends a program that hangs, which is itself a failure.
    std::vector<std::string> command = {"timeout", "-k", "5", std::to_string(timeoutSeconds)};
    // With timeout -k 5 N in front, a program still running after N seconds gets a signal and is
    // killed 5 seconds later if it keeps running; timeout then exits with a nonzero status of its
    // own.
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into command's strings, so command must outlive g_spawn_sync; the trailing null
    // ends the list as exec requires.
    for (std::string& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    gchar** envp = g_get_environ();
    for (const auto& [name, value] : environment) {
        // TRUE overwrites a variable that is already set; the array returned replaces the old one.
        envp = g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);
    }
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    ProgramRun run;
    if (g_spawn_sync(nullptr, argv.data(), envp, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                     &status, nullptr)) {
        // A normal exit gives its status, and a child ended by a signal gives -1; a failed spawn
        // leaves run at its -1 default with empty output.
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = std::string(out != nullptr ? out : "") + (err != nullptr ? err : "");
    }
    g_free(out);
    g_free(err);
    g_strfreev(envp);
    return run;
}

// The name joins the process id and a counter, so separate objects and concurrent test processes
// get separate folders; the counter is atomic so this also holds across threads.
ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("tavrin-gst-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    // Anything left under the same name, for instance by an earlier process with the same id, is
    // removed first.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

void resetCameraSettings() {
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    // Each mirror call turns the Bayer mode: the mirrors go first.
    if (Tavrin_GetMirrorV(camera) != 0) {
        Tavrin_SetMirrorV(camera, 0);
    }
    if (Tavrin_GetMirrorH(camera) != 0) {
        Tavrin_SetMirrorH(camera, 0);
    }
    const std::pair<int32_t, int32_t> defaults[] = {
        {TAVRIN_BAYER_MODE, 1},        {TAVRIN_GRAY_MODE, 0},        {TAVRIN_EXPOSURE_TIME, 3},
        {TAVRIN_GLOBAL_GAIN, 100},     {TAVRIN_BAYER_GAIN_RED, 100}, {TAVRIN_BAYER_GAIN_GREEN, 100},
        {TAVRIN_BAYER_GAIN_BLUE, 100}, {TAVRIN_BAYER_GAIN_AUTO, 0},  {TAVRIN_GAMMA, 100},
        {TAVRIN_CONTRAST, 0},          {TAVRIN_BRIGHTNESS, 0},       {TAVRIN_HUE, 0},
        {TAVRIN_SATURATION, 0},        {TAVRIN_SHARPNESS, 0},        {TAVRIN_GRAY_GAIN_R, 128},
        {TAVRIN_GRAY_GAIN_G1, 128},    {TAVRIN_GRAY_GAIN_G2, 128},   {TAVRIN_GRAY_GAIN_B, 128},
        {TAVRIN_GRAY_OFFSET_R, 0},     {TAVRIN_GRAY_OFFSET_G1, 0},   {TAVRIN_GRAY_OFFSET_G2, 0},
        {TAVRIN_GRAY_OFFSET_B, 0},
    };
    // The Bayer mode is written after the mirrors are reset, so it ends at 1 whatever the mirror
    // calls did to it.
    for (const auto& [id, value] : defaults) {
        Tavrin_SetFilterValue(camera, id, value);
    }
    Tavrin_SetAutoIris(camera, 0);
    Tavrin_Release(camera);
}

std::vector<uint8_t> sdkSnapshot(int32_t bitsPerPixel) {
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    std::vector<uint8_t> frame;
    // A colour mode the SDK refuses gives an empty frame.
    if (Tavrin_SetColorMode(camera, bitsPerPixel) == 1) {
        // Bytes per pixel come from bits: 8 gives 1 and 64 gives 8; rows are padded to 4 bytes, as
        // the element's frames are.
        const size_t stride = rowStride(Tavrin_Width(camera), bitsPerPixel / 8);
        frame.resize(stride * static_cast<size_t>(Tavrin_Height(camera)));
        // The buffer's size goes with the call; a snapshot that does not return 1 also gives an
        // empty frame.
        if (Tavrin_SnapShot(camera, frame.data(), static_cast<int32_t>(frame.size()), 1) != 1) {
            frame.clear();
        }
    }
    Tavrin_Release(camera);
    return frame;
}

int threadsNamed(const std::string& name) {
    int count = 0;
    // Each entry under /proc/self/task is one thread of this process, with its name in the comm
    // file; Linux keeps at most 15 characters of a thread name, so a longer name never matches.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name) {
            ++count;
        }
    }
    return count;
}

}  // namespace tavrin::gsttest
