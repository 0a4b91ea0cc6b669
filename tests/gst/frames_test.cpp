// Frames as they leave the element: caps per colour mode, buffer sizes,
// timestamps, the bytes against the SDK's own snapshot, the mosaic's
// pattern against the SDK's own demosaic, and a setting changed while
// playing.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "gst_support.h"

namespace tavrin::gsttest {
namespace {

// The simulated camera's frame size; every colour mode is expected at this width and height.
constexpr int kWidth = 656;
constexpr int kHeight = 494;
// Frames pulled per colour mode, which is enough to see timestamps rise over several frames.
constexpr int kSamples = 8;

// Names the source src and the sink sink so that Pipeline::element and pull find them; sync=false
// hands frames over as they come, and max-buffers=4 with drop=true throws away old frames rather
// than letting them pile up when the test pulls slowly.
std::string sourceToAppsink(const std::string& properties, const std::string& tail) {
    return "tavrinsrc name=src " + properties + " ! " + tail +
           " ! appsink name=sink sync=false max-buffers=4 drop=true";
}

// Mean byte value of a frame, used as its brightness; an empty frame gives 0.
double meanOf(const std::vector<uint8_t>& bytes) {
    return bytes.empty() ? 0.0
                         : std::accumulate(bytes.begin(), bytes.end(), 0.0) /
                               static_cast<double>(bytes.size());
}

// One colour mode: the properties set on the source, the caps or element between source and sink,
// the bits per pixel used for the size and the SDK's snapshot, and the media type and format that
// the sample's caps must carry.
struct ColourModeCase {
    const char* label;
    const char* properties;
    const char* caps;
    int bits;
    const char* mediaType;
    const char* format;
};

// In the rows without properties only the caps filter asks for the mode; the last row puts
// identity in its place, so nothing is asked for.
const ColourModeCase kColourModes[] = {
    {"mosaic", "gray-mode=bayer", "video/x-bayer", 8, "video/x-bayer", "rggb"},
    {"gray", "gray-mode=grayscale", "video/x-raw,format=GRAY8", 8, "video/x-raw", "GRAY8"},
    {"gray gains", "gray-mode=bayer-convert gray-gain-red=200", "video/x-raw,format=GRAY8", 8,
     "video/x-raw", "GRAY8"},
    {"16 bits", "", "video/x-raw,format=GRAY16_LE", 16, "video/x-raw", "GRAY16_LE"},
    {"24 bits", "", "video/x-raw,format=BGR", 24, "video/x-raw", "BGR"},
    {"32 bits", "", "video/x-raw,format=BGRx", 32, "video/x-raw", "BGRx"},
    {"64 bits", "", "video/x-raw,format=BGRA64_LE", 64, "video/x-raw", "BGRA64_LE"},
    // Without a filter the camera's own colour mode, 24 bits on first use.
    {"unfiltered", "", "identity", 24, "video/x-raw", "BGR"},
};

TEST(TavrinSrcFrames, EachColourModeHasItsCapsSizesTimestampsAndTheSdksBytes) {
    for (const ColourModeCase& c : kColourModes) {
        SCOPED_TRACE(c.label);
        // Each mode starts from the defaults, so one mode's gray settings do not carry into the
        // next or into the snapshot taken after it.
        resetCameraSettings();
        std::vector<uint8_t> last;
        {
            Pipeline pipeline(sourceToAppsink(c.properties, c.caps));
            ASSERT_TRUE(pipeline.valid()) << pipeline.parseError();
            ASSERT_TRUE(pipeline.setState(GST_STATE_PLAYING));
            GstClockTime previous = GST_CLOCK_TIME_NONE;
            for (int index = 0; index < kSamples; ++index) {
                const Sample sample = pipeline.pull();
                ASSERT_NE(sample, nullptr)
                    << "no frame " << index << ": " << pipeline.whyNoSample();
                const SampleFormat format = formatOf(sample.get());
                EXPECT_EQ(format.mediaType, c.mediaType);
                EXPECT_EQ(format.format, c.format);
                EXPECT_EQ(format.width, kWidth);
                EXPECT_EQ(format.height, kHeight);
                // 293/2 frames per second matches kFramePeriod, which is 2/293 s per frame.
                EXPECT_EQ(format.framerateNumerator, 293);
                EXPECT_EQ(format.framerateDenominator, 2);
                const GstBuffer* buffer = gst_sample_get_buffer(sample.get());
                // Rows are padded to 4 bytes: at 24 bits, 656 × 3 = 1968 bytes per row, already a
                // multiple of 4, and 494 rows give 972192 bytes; at 8 bits it is 656 × 494 =
                // 324064.
                EXPECT_EQ(gst_buffer_get_size(const_cast<GstBuffer*>(buffer)),
                          static_cast<size_t>((kWidth * c.bits / 8 + 3) / 4 * 4 * kHeight));
                ASSERT_TRUE(GST_BUFFER_PTS_IS_VALID(buffer));
                // The first frame has nothing to compare with; each later one must have a strictly
                // later timestamp.
                if (previous != GST_CLOCK_TIME_NONE) {
                    EXPECT_GT(GST_BUFFER_PTS(buffer), previous) << "frame " << index;
                }
                previous = GST_BUFFER_PTS(buffer);
                EXPECT_EQ(GST_BUFFER_DURATION(buffer), kFramePeriod);
                // Only the last of the frames is kept for the comparison with the SDK.
                last = bytesOf(sample.get());
            }
        }
        // The still scene gives the same frame to the SDK's own snapshot
        // with the settings the element left stored.
        EXPECT_TRUE(last == sdkSnapshot(c.bits)) << "the element's frame differs from the SDK's";
    }
}

// One mirror or Bayer-mode setting, with the mosaic format the caps must name under it.
struct PatternCase {
    const char* properties;
    const char* format;
};

// The mosaic's caps name the pattern the mirrors leave, and bayer2rgb then
// sees the colours the SDK's own demosaic sees in the same frame.
TEST(TavrinSrcFrames, MosaicFormatFollowsTheBayerModeAndTheMirrors) {
    // From the default rggb, a horizontal mirror swaps columns to give grbg, a vertical one swaps
    // rows to give gbrg, and both give bggr; setting bayer-mode names its pattern directly.
    const PatternCase cases[] = {
        {"", "rggb"},
        {"mirror-h=true", "grbg"},
        {"mirror-v=true", "gbrg"},
        {"mirror-h=true mirror-v=true", "bggr"},
        {"bayer-mode=gbrg", "gbrg"},
    };
    // Frames are compared by 16×16 block means rather than single pixels, so small differences
    // between the two demosaics average out.
    constexpr int kBlock = 16;
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.properties);
        resetCameraSettings();
        std::vector<double> demosaiced;
        {
            Pipeline pipeline(
                sourceToAppsink(c.properties, "bayer2rgb ! videoconvert ! video/x-raw,format=BGR"));
            ASSERT_TRUE(pipeline.valid()) << pipeline.parseError();
            ASSERT_TRUE(pipeline.setState(GST_STATE_PLAYING));
            const Sample sample = pipeline.pull();
            ASSERT_NE(sample, nullptr) << pipeline.whyNoSample();
            // The format is read from the source's own pad, because the sample at the sink is BGR
            // after bayer2rgb and videoconvert; the pad and caps are new references, dropped
            // below.
            GstPad* pad = gst_element_get_static_pad(pipeline.element("src"), "src");
            GstCaps* caps = gst_pad_get_current_caps(pad);
            ASSERT_NE(caps, nullptr);
            EXPECT_STREQ(gst_structure_get_string(gst_caps_get_structure(caps, 0), "format"),
                         c.format);
            gst_caps_unref(caps);
            gst_object_unref(pad);
            demosaiced = blockMeans(bytesOf(sample.get()), kWidth, kHeight, 3, kBlock);
        }
        // The SDK's 24-bit snapshot is the reference: if the caps named the wrong pattern,
        // bayer2rgb would swap colours and the block means would drift apart.
        const std::vector<double> sdk = blockMeans(sdkSnapshot(24), kWidth, kHeight, 3, kBlock);
        EXPECT_LT(meanDifference(demosaiced, sdk), 4.0);
    }
}

TEST(TavrinSrcFrames, MirrorSetWhilePlayingRenegotiatesTheMosaicsFormat) {
    resetCameraSettings();
    Pipeline pipeline(sourceToAppsink("", "video/x-bayer"));
    ASSERT_TRUE(pipeline.valid()) << pipeline.parseError();
    ASSERT_TRUE(pipeline.setState(GST_STATE_PLAYING));
    const Sample first = pipeline.pull();
    ASSERT_NE(first, nullptr) << pipeline.whyNoSample();
    // Starting from the defaults, the first caps name rggb.
    EXPECT_EQ(formatOf(first.get()).format, "rggb");

    // Frames already queued in the appsink still carry the old caps, so frames are pulled until
    // grbg shows up, for at most 50 frames.
    g_object_set(pipeline.element("src"), "mirror-h", TRUE, nullptr);
    std::string format;
    for (int index = 0; index < 50 && format != "grbg"; ++index) {
        const Sample sample = pipeline.pull();
        ASSERT_NE(sample, nullptr)
            << "the stream ended after the mirror changed: " << pipeline.whyNoSample();
        format = formatOf(sample.get()).format;
    }
    EXPECT_EQ(format, "grbg");
}

TEST(TavrinSrcFrames, ExposureSetWhilePlayingDarkensTheFrames) {
    resetCameraSettings();
    // exposure=3 is the same value that resetCameraSettings writes.
    Pipeline pipeline(sourceToAppsink("exposure=3", "video/x-raw,format=BGR"));
    ASSERT_TRUE(pipeline.valid()) << pipeline.parseError();
    ASSERT_TRUE(pipeline.setState(GST_STATE_PLAYING));
    const Sample first = pipeline.pull();
    ASSERT_NE(first, nullptr) << pipeline.whyNoSample();
    const double bright = meanOf(bytesOf(first.get()));
    // The first frame must be bright enough that halving it can be measured.
    ASSERT_GT(bright, 40.0);

    // 525 - 400 lines instead of 522: about a quarter of the light.
    g_object_set(pipeline.element("src"), "exposure", 400, nullptr);
    double dark = bright;
    // Frames already in flight still have the old exposure, so up to 100 frames are pulled until
    // one falls below half the first frame's brightness.
    for (int index = 0; index < 100 && dark > bright / 2; ++index) {
        const Sample sample = pipeline.pull();
        ASSERT_NE(sample, nullptr) << pipeline.whyNoSample();
        dark = meanOf(bytesOf(sample.get()));
    }
    // Loose bounds of an eighth and a half around the expected quarter (125/522 is about 0.24).
    EXPECT_LT(dark, bright / 2);
    EXPECT_GT(dark, bright / 8);
    int exposure = 0;
    int exposureTime = 0;
    g_object_get(pipeline.element("src"), "exposure", &exposure, "exposure-time", &exposureTime,
                 nullptr);
    EXPECT_EQ(exposure, 400);
    // exposure-time follows from exposure at 13 for each line: 13 × 125 = 1625.
    EXPECT_EQ(exposureTime, 13 * (525 - 400));
}

}  // namespace
}  // namespace tavrin::gsttest
