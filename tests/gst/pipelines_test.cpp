// The element's life in a pipeline (start, pause, stop, num-buffers,
// latency, the threads it leaves) and GStreamer's own programs: the mosaic
// through bayer2rgb into a PNG, a camera unplugged mid-stream, and frame
// sizes that the stored format decides.
#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <string>

#include "gst_support.h"

namespace tavrin::gsttest {
namespace {

// The receiver thread's name; the SDK's threads that it starts inherit it.
constexpr const char* kReceiverThread = "tavrin-recv";

// Frames reach the appsink as BGR. With sync=false the sink takes each frame on arrival, and with
// max-buffers=4 drop=true it holds at most four, dropping the oldest rather than stalling the
// source when the test pulls slowly.
const char* const kToAppsink =
    "tavrinsrc name=src ! video/x-raw,format=BGR ! appsink name=sink sync=false max-buffers=4 "
    "drop=true";

// Reads the presentation timestamp of the sample's buffer, so that frames from after a pause can
// be checked as later than one from before it.
GstClockTime ptsOf(const Sample& sample) {
    return GST_BUFFER_PTS(gst_sample_get_buffer(sample.get()));
}

TEST(TavrinSrcPipeline, PausesResumesAndStopsWithoutLeavingAThread) {
    resetCameraSettings();
    Pipeline pipeline(kToAppsink);
    ASSERT_TRUE(pipeline.valid()) << pipeline.parseError();
    ASSERT_TRUE(pipeline.setState(GST_STATE_PLAYING));
    Sample sample = pipeline.pull();
    ASSERT_NE(sample, nullptr) << pipeline.whyNoSample();
    // While playing, more than one thread carries the receiver's name; after the pipeline reaches
    // NULL the count must drop to zero, so stopping has joined every one of them.
    EXPECT_GT(threadsNamed(kReceiverThread), 1) << "receiver and the SDK's threads";

    // The appsink does not sync, so it does not ask: the element answers.
    GstQuery* latency = gst_query_new_latency();
    // The query goes straight to the source element, which must report itself live with a minimum
    // latency of exactly one frame period.
    ASSERT_TRUE(gst_element_query(pipeline.element("src"), latency));
    gboolean live = FALSE;
    GstClockTime minimum = 0;
    gst_query_parse_latency(latency, &live, &minimum, nullptr);
    gst_query_unref(latency);
    EXPECT_TRUE(live);
    EXPECT_EQ(minimum, kFramePeriod);

    // Each of the eight frames pulled after the 300 ms pause must carry a later timestamp than the
    // first frame, so resuming never restarts or reuses timestamps.
    const GstClockTime beforePause = ptsOf(sample);
    ASSERT_TRUE(pipeline.setState(GST_STATE_PAUSED));
    g_usleep(300 * 1000);
    ASSERT_TRUE(pipeline.setState(GST_STATE_PLAYING));
    for (int index = 0; index < 8; ++index) {
        sample = pipeline.pull();
        ASSERT_NE(sample, nullptr)
            << "no frame " << index << " after the pause: " << pipeline.whyNoSample();
        EXPECT_GT(ptsOf(sample), beforePause);
    }
    ASSERT_TRUE(pipeline.setState(GST_STATE_NULL));
    EXPECT_EQ(threadsNamed(kReceiverThread), 0);
}

// After five buffers the source sends end-of-stream, so pull returns null and the loop stops at
// exactly five; the 5 s wait only bounds a hang.
TEST(TavrinSrcPipeline, NumBuffersEndsTheStreamAfterThatMany) {
    Pipeline pipeline("tavrinsrc num-buffers=5 ! appsink name=sink sync=false emit-signals=false");
    ASSERT_TRUE(pipeline.valid()) << pipeline.parseError();
    ASSERT_TRUE(pipeline.setState(GST_STATE_PLAYING));
    int frames = 0;
    while (pipeline.pull(std::chrono::seconds(5)) != nullptr) {
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(pipeline.element("sink"))));
}

// gst-launch-1.0 runs as a separate program with a registry file of its own, turning one raw
// mosaic frame into a PNG. The PNG is then decoded to BGR and compared in 16-pixel block means
// with the SDK's snapshot; a mean difference under 4.0 allows the two demosaics to differ
// slightly.
TEST(TavrinSrcPipeline, MosaicThroughBayer2rgbGivesThePicture) {
    ScratchFolder folder;
    const std::string png = folder.path("mosaic.png").string();
    const ProgramRun run =
        runProgram({"gst-launch-1.0", "tavrinsrc", "num-buffers=1", "!", "bayer2rgb", "!",
                    "videoconvert", "!", "pngenc", "!", "filesink", "location=" + png},
                   {{"TAVRIN_REGISTRY", folder.path("user.reg").string()}});
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    resetCameraSettings();
    Pipeline decoder("filesrc location=" + png +
                     " ! pngdec ! videoconvert ! video/x-raw,format=BGR ! appsink name=sink");
    ASSERT_TRUE(decoder.valid()) << decoder.parseError();
    ASSERT_TRUE(decoder.setState(GST_STATE_PLAYING));
    const Sample picture = decoder.pull();
    ASSERT_NE(picture, nullptr);
    const SampleFormat format = formatOf(picture.get());
    EXPECT_EQ(format.width, 656);
    EXPECT_EQ(format.height, 494);
    const std::vector<double> decoded = blockMeans(bytesOf(picture.get()), 656, 494, 3, 16);
    const std::vector<double> sdk = blockMeans(sdkSnapshot(24), 656, 494, 3, 16);
    EXPECT_LT(meanDifference(decoded, sdk), 4.0);
}

// The child camera unplugs after the count set in its environment; gst-launch-1.0 must then exit
// with status 1 and print the element's error and its message.
TEST(TavrinSrcPipeline, UnpluggedCameraEndsThePipelineWithAnError) {
    ScratchFolder folder;
    const ProgramRun run = runProgram(
        {"gst-launch-1.0", "tavrinsrc", "!", "fakesink", "sync=false"},
        {{"TAVRIN_REGISTRY", folder.path("user.reg").string()}, {"TAVRIN_SIM_UNPLUG_AFTER", "60"}},
        30);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("ERROR: from element"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("unplugged or stopped answering"), std::string::npos) << run.output;
}

// The stored format's size entry and sub-sampling decide the frames' size;
// with sub-sampling the caps follow the frames as they come.
TEST(TavrinSrcPipeline, CapsTakeTheFrameSizeOfTheStoredFormat) {
    // Sub-sampling 0 keeps the stored 320x240; sub-sampling 1 halves both sides to 160x120.
    struct Case {
        int width, height, subSample;
        const char* caps;
    };
    const Case cases[] = {
        {320, 240, 0, "width=(int)320, height=(int)240"},
        {320, 240, 1, "width=(int)160, height=(int)120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        ScratchFolder folder;
        const std::string registry = folder.path("user.reg").string();
        // EH and EV are written as eight hex digits (320 gives 00000140, 240 gives 000000f0);
        // std::hex and the fill stay set, but setw must be given again for EV. SubSample is
        // appended as one digit after seven zeros, so it holds only 0 to 9.
        std::ofstream(registry)
            << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk]\n"
               "\"Size\"=dword:00000000\n\"Color\"=dword:00000002\n"
            << "\"SubSample\"=dword:0000000" << c.subSample << "\n"
            << "\"WaitTime\"=dword:0000000a\n\"Clock\"=dword:00000000\n\n"
               "[HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk\\Size_00]\n"
            << "\"TH\"=dword:00000290\n\"TV\"=dword:000001ee\n"
            << "\"EH\"=dword:" << std::hex << std::setw(8) << std::setfill('0') << c.width
            << "\n\"EV\"=dword:" << std::setw(8) << c.height
            << "\n\"EHS\"=dword:00000000\n\"EVS\"=dword:00000000\n"
               "\"Buf\"=dword:0000000a\n";
        const ProgramRun run = runProgram(
            {"gst-launch-1.0", "-v", "tavrinsrc", "num-buffers=3", "!", "fakesink", "name=sink"},
            {{"TAVRIN_REGISTRY", registry}});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        // gst-launch-1.0 -v prints the caps of every negotiation: the last counts.
        const size_t last = run.output.rfind("sink.GstPad:sink: caps = ");
        ASSERT_NE(last, std::string::npos) << run.output;
        // Keeps the last caps line of the sink pad, up to its line end.
        const std::string caps = run.output.substr(last, run.output.find('\n', last) - last);
        EXPECT_NE(caps.find(c.caps), std::string::npos) << caps;
    }
}

}  // namespace
}  // namespace tavrin::gsttest
