// What the plugin's tests share: pipelines that stop and free themselves,
// samples pulled from an appsink, GStreamer's programs run as a person runs
// them, and the SDK's own view of the simulated camera.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TavrinSdk.h"

namespace tavrin::gsttest {

// The camera's frame period: 2/293 s (146.5 frames per second).
inline constexpr GstClockTime kFramePeriod = 6825938;

struct SampleDeleter {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using Sample = std::unique_ptr<GstSample, SampleDeleter>;

// A pipeline in gst-launch syntax; set to NULL and freed at the end of its
// scope. Its appsink, if any, is named "sink".
class Pipeline {
  public:
    explicit Pipeline(const std::string& description);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    bool valid() const { return pipeline_ != nullptr; }
    const std::string& parseError() const { return parseError_; }
    GstElement* get() const { return pipeline_; }
    // The element named name (borrowed; the pipeline keeps it).
    GstElement* element(const char* name) const;

    // Changes the state and waits for the change; false when it failed.
    bool setState(GstState state);
    // The next sample of the appsink, or null after timeout or end of stream.
    Sample pull(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Why no sample came: the error message posted, if any.
    std::string whyNoSample() { return waitForError(std::chrono::milliseconds(0)); }
    // The text of the first error message within timeout, or "".
    std::string waitForError(std::chrono::milliseconds timeout);
    // True when end of stream arrived within timeout.
    bool waitForEos(std::chrono::milliseconds timeout);

  private:
    GstElement* pipeline_ = nullptr;
    std::string parseError_;
};

// Width, height and format of a sample's caps.
struct SampleFormat {
    std::string mediaType;
    std::string format;
    int width = 0;
    int height = 0;
    int framerateNumerator = 0;
    int framerateDenominator = 0;
};
SampleFormat formatOf(GstSample* sample);

// The bytes of a sample's buffer.
std::vector<uint8_t> bytesOf(GstSample* sample);

// Mean of each of the B, G, R channels over square blocks of a picture of
// packed pixels (bytesPerPixel 3 or 4, B first), block by block, row by row.
std::vector<double> blockMeans(const std::vector<uint8_t>& pixels, int width, int height,
                               int bytesPerPixel, int block);

// The mean difference of two lists of block means.
double meanDifference(const std::vector<double>& a, const std::vector<double>& b);

// A GStreamer program run to its end (under a time limit) with the test's
// environment plus extra variables.
struct ProgramRun {
    int exitStatus = -1;  // -1: it could not run or was killed
    std::string output;   // standard output and error together
};
ProgramRun runProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment = {},
                      int timeoutSeconds = 60);

// A folder of the test's own, removed at the end of its scope.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path path(const std::string& name) const { return folder_ / name; }

  private:
    std::filesystem::path folder_;
};

// The camera's stored settings put back to the first-use defaults that the
// tests count on, through an SDK session of the test's own.
void resetCameraSettings();

// One frame taken by the SDK itself (Tavrin_SnapShot) in the colour mode
// bitsPerPixel, rows top first, with the stored settings.
std::vector<uint8_t> sdkSnapshot(int32_t bitsPerPixel);

// Threads of this process whose name is name.
int threadsNamed(const std::string& name);

}  // namespace tavrin::gsttest
