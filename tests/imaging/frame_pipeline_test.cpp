/*
 * Runs FramePipeline over ImageSets with a random raw frame for each of the six colour mode
 * indices and compares the output bytes with what the test builds by hand: the demosaic alone (or
 * the raw frame when a mode has none), followed by the reference adjustments applied in the order
 * hue and saturation, gamma, contrast, sharpening, brightness. Other tests cover the in-place gray
 * conversions, white balance and iris decisions returned in PipelineResult, state carried from
 * frame to frame by one pipeline, missing or mismatched buffers, out-of-range settings, and two
 * pipelines running on separate threads.
 */
#include "imaging/frame_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

#include "imaging/adjustment_reference.h"
#include "imaging/colour_mode.h"
#include "imaging/demosaic.h"
#include "imaging/depth_conversions.h"
#include "imaging/row_operations.h"

namespace tavrin::imaging {
namespace {

using reference::Frame;

// Output bits for colour mode indices 0 to 5, used only to label failures.
constexpr int kModeBits[] = {8, 16, 24, 32, 48, 64};

Frame frameOf(const ImageBuffer& image) {
    Frame f(image.width(), image.height(), image.bytesPerPixel());
    // The strides must match so that byte vectors, padding included, can be compared directly.
    EXPECT_EQ(f.stride, image.stride());
    std::memcpy(f.data(), image.pixels(), image.byteSize());
    return f;
}

void fillRandom(ImageBuffer& raw, std::mt19937& rng) {
    // 16-bit raw gets values 0..1023 copied in native byte order, and 8-bit raw gets 0..255.
    std::uniform_int_distribution<int> value(0, raw.bitsPerPixel() == 16 ? 1023 : 255);
    for (int r = 0; r < raw.height(); ++r) {
        for (int x = 0; x < raw.width(); ++x) {
            const int v = value(rng);
            if (raw.bitsPerPixel() == 16) {
                const uint16_t w = static_cast<uint16_t>(v);
                std::memcpy(raw.row(r) + 2 * x, &w, 2);
            } else {
                raw.row(r)[x] = static_cast<uint8_t>(v);
            }
        }
    }
}

// Image buffers of one colour mode with a random raw frame.
struct Images {
    ImageSet set;
    int index;

    // The same index, size and seed give identical raw frames, which the tests rely on when
    // comparing two runs or two modes.
    Images(int colourModeIndex, int w, int h, uint32_t seed) : index(colourModeIndex) {
        EXPECT_TRUE(set.prepare(index, w, h));
        std::mt19937 rng(seed);
        fillRandom(*set.raw(index), rng);
    }
    ImageBuffer& raw() { return *set.raw(index); }
    ImageBuffer& output() { return *set.output(index); }
};

// What the demosaic alone makes of a raw frame (or the raw frame itself without one).
Frame demosaicked(Images& images, int bayerMode, ColourGains gains) {
    const ColourMode* mode = colourModeByIndex(images.index);
    // A mode without a demosaic routine is expected to output its raw bytes unchanged.
    if (mode->demosaicInterior == nullptr) {
        return frameOf(images.raw());
    }
    ImageBuffer out;
    EXPECT_TRUE(out.CreateLike(images.output()));
    // The fields are in the order Bayer mode, red, green, blue.
    DemosaicParams params{bayerMode, gains.red, gains.green, gains.blue};
    out.ApplyRoutine(mode->demosaicInterior, images.raw(), nullptr, 0, 0, &params, nullptr);
    out.ApplyRoutine(mode->demosaicBorder, images.raw(), nullptr, 0, 0, &params, nullptr);
    return frameOf(out);
}

// Unless a test overrides them, runs use Bayer mode 1 and default settings, which the identity
// test expects to change nothing after the demosaic.
PipelineSettings settingsFor(int index) {
    PipelineSettings s;
    s.colourModeIndex = index;
    s.bayerMode = 1;
    return s;
}

// The adjustment stages one after the other with the reference routines.
void adjustByReference(Frame& f, const PipelineSettings& s, int index) {
    // Indices 1, 4 and 5 carry 10-bit samples with a maximum of 1023; indices 0, 2 and 3 carry
    // 8-bit samples.
    const bool tenBit = index == 1 || index >= 4;
    const int maxValue = tenBit ? 1023 : 255;
    // Hue and saturation apply only to the colour modes, indices 2 and up.
    if (index >= 2 && (s.hue != 0 || s.saturation != 0)) {
        reference::hueSaturation(f, s.hue, s.saturation);
    }
    // Gamma 100 and zero for the other stages mean identity, so those stages are skipped.
    if (s.gamma != 100) {
        reference::applyTable(f, reference::gammaTable(s.gamma, maxValue));
    }
    if (s.contrast != 0) {
        // Index 1 scales contrast by 4, so contrast 30 becomes 120.
        const int c = index == 1 ? 4 * s.contrast : s.contrast;
        reference::applyTable(f, reference::contrastTable(c, maxValue));
    }
    if (s.sharpness != 0) {
        reference::sharpen(f, s.sharpness, maxValue);
    }
    if (s.brightness != 0) {
        reference::applyTable(f, reference::brightnessTable(s.brightness, maxValue));
    }
}

std::string where(const Frame& a, const Frame& b) {
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        if (a.bytes[i] != b.bytes[i]) {
            // Returns the first differing byte as row and byte within the row. With stride 72,
            // byte 150 is row 2, byte 6.
            return "row " + std::to_string(i / a.stride) + " byte " + std::to_string(i % a.stride);
        }
    }
    return "none";
}

// ---- Stages and their order ------------------------------------------------------------

TEST(FramePipeline, IdentitySettingsGiveTheDemosaicOrTheMosaic) {
    for (int index = 0; index < 6; ++index) {
        Images images(index, 41, 23, 100 + index);
        const Frame expected = demosaicked(images, 1, ColourGains{});
        FramePipeline pipeline;
        const PipelineResult result = pipeline.run(settingsFor(index), images.set);
        EXPECT_TRUE(result.converted) << kModeBits[index];
        const Frame out = frameOf(images.output());
        EXPECT_EQ(out.bytes, expected.bytes) << kModeBits[index] << ": " << where(out, expected);
        EXPECT_FALSE(result.whiteBalance.has_value());
        EXPECT_FALSE(result.grayGains.has_value());
        // With default iris input the pipeline reports the iris as off and returns no gains.
        EXPECT_EQ(result.iris.action, IrisDecision::Action::ReportOff);
    }
}

struct AdjustmentCase {
    int hue, saturation, gamma, contrast, sharpness, brightness;
};

TEST(FramePipeline, AdjustmentsMatchStageByStageReferenceInEveryMode) {
    const AdjustmentCase cases[] = {
        {40, 80, 70, 20, 12, 30},       // every stage, brightness after sharpening
        {-100, -60, 150, -50, 0, 90},   // no sharpening: gamma, contrast, brightness composed
        {0, 0, 100, 0, 30, -120},       // sharpening and brightness only
        {0, 0, 0, 127, 0, 0},           // extreme gamma and contrast
        {300, 255, 200, -127, 1, 255},  // parameters at their ends
    };
    for (int index = 0; index < 6; ++index) {
        for (const AdjustmentCase& c : cases) {
            // The seed mixes index and gamma so that each combination gets its own raw frame.
            Images images(index, 45, 21, 7 * index + c.gamma);
            PipelineSettings s = settingsFor(index);
            s.hue = c.hue;
            s.saturation = c.saturation;
            s.gamma = c.gamma;
            s.contrast = c.contrast;
            s.sharpness = c.sharpness;
            s.brightness = c.brightness;
            Frame expected = demosaicked(images, 1, ColourGains{});
            adjustByReference(expected, s, index);

            FramePipeline pipeline;
            ASSERT_TRUE(pipeline.run(s, images.set).converted);
            const Frame out = frameOf(images.output());
            EXPECT_EQ(out.bytes, expected.bytes)
                << kModeBits[index] << " bits, gamma " << c.gamma << ": " << where(out, expected);
        }
    }
}

TEST(FramePipeline, AdjustOutputRunsTheAdjustmentStagesAlone) {
    for (int index = 0; index < 6; ++index) {
        PipelineSettings all = settingsFor(index);
        all.hue = 11;
        all.saturation = -40;
        all.gamma = 130;
        all.contrast = 5;
        all.sharpness = 7;
        all.brightness = -30;
        Images whole(index, 19, 11, 40 + index);
        // Same seed as whole, so both pipelines start from identical raw frames.
        Images split(index, 19, 11, 40 + index);
        FramePipeline a;
        FramePipeline b;
        ASSERT_TRUE(a.run(all, whole.set).converted);
        ASSERT_TRUE(b.run(settingsFor(index), split.set).converted);
        // The second pipeline demosaics with identity adjustments first, and adjustOutput then
        // adds all the adjustments to its finished output.
        ASSERT_TRUE(b.adjustOutput(all, split.set));
        EXPECT_EQ(frameOf(split.output()).bytes, frameOf(whole.output()).bytes) << index;
    }
    FramePipeline pipeline;
    ImageSet empty;
    // adjustOutput returns false with no buffers and with an index outside the modes.
    EXPECT_FALSE(pipeline.adjustOutput(settingsFor(2), empty));
    EXPECT_FALSE(pipeline.adjustOutput(settingsFor(-1), empty));
}

TEST(FramePipeline, GammaTableFollowsParameterChanges) {
    // The pipeline caches its gamma table; a changed parameter must not reuse it.
    Images images(2, 16, 8, 5);
    const Frame source = frameOf(images.raw());
    FramePipeline pipeline;
    // Gamma goes 50, then 60, then back to 50, so the third run would catch a table left over from
    // 60.
    for (int gamma : {50, 60, 50}) {
        // Restoring the raw frame each round keeps every run on the same input.
        std::memcpy(images.raw().pixels(), source.data(), source.bytes.size());
        PipelineSettings s = settingsFor(2);
        s.gamma = gamma;
        Frame expected = demosaicked(images, 1, ColourGains{});
        adjustByReference(expected, s, 2);
        pipeline.run(s, images.set);
        EXPECT_EQ(frameOf(images.output()).bytes, expected.bytes) << gamma;
    }
}

TEST(FramePipeline, VerticalMirrorFlipsTheRawImageFirst) {
    Images images(2, 12, 7, 9);
    Images flipped(2, 12, 7, 9);
    // The copy is flipped in place, giving the raw frame the pipeline should produce before it
    // demosaics.
    flipped.raw().ApplyRoutine(flipVertical, flipped.raw(), nullptr, 0, 0, nullptr, nullptr);
    const Frame expected = demosaicked(flipped, 2, ColourGains{});
    PipelineSettings s = settingsFor(2);
    s.mirrorVertical = true;
    s.bayerMode = 2;
    FramePipeline pipeline;
    ASSERT_TRUE(pipeline.run(s, images.set).converted);
    EXPECT_EQ(frameOf(images.output()).bytes, expected.bytes);
    // The pipeline leaves its raw image flipped.
    EXPECT_EQ(frameOf(images.raw()).bytes, frameOf(flipped.raw()).bytes);
}

TEST(FramePipeline, FourthChannelIsNeverWritten) {
    for (int index : {3, 5}) {
        Images images(index, 20, 9, 3);
        ImageBuffer& out = images.output();
        const int bpp = out.bytesPerPixel();
        for (int r = 0; r < out.height(); ++r) {
            for (int x = 0; x < out.width(); ++x) {
                // Marks the fourth sample of each pixel: byte 3 of 4 at 32 bits, and bytes 6 and 7
                // of 8 at 64 bits.
                std::memset(out.row(r) + x * bpp + bpp * 3 / 4, 0xA5, bpp / 4);
            }
        }
        PipelineSettings s = settingsFor(index);
        s.hue = 20;
        s.gamma = 80;
        s.contrast = 10;
        s.sharpness = 5;
        s.brightness = 10;
        FramePipeline pipeline;
        ASSERT_TRUE(pipeline.run(s, images.set).converted);
        for (int r = 0; r < out.height(); ++r) {
            for (int x = 0; x < out.width(); ++x) {
                for (int b = bpp * 3 / 4; b < bpp; ++b) {
                    ASSERT_EQ(out.row(r)[x * bpp + b], 0xA5) << index;
                }
            }
        }
    }
}

// ---- Gray modes ---------------------------------------------------------------------------

TEST(FramePipeline, GrayModeConvertUnityAndClamping) {
    Images images(0, 18, 10, 4);
    const Frame source = frameOf(images.raw());
    PipelineSettings s = settingsFor(0);
    // Gray mode 1 rewrites the raw image in place. With the default offsets, the bytes must come
    // out unchanged.
    s.grayMode = 1;
    FramePipeline pipeline;
    ASSERT_TRUE(pipeline.run(s, images.set).converted);
    EXPECT_EQ(frameOf(images.raw()).bytes, source.bytes);

    // An offset of -255 at each of the four sites drives every sample to zero.
    s.grayOffsets = {-255, -255, -255, -255};
    ASSERT_TRUE(pipeline.run(s, images.set).converted);
    for (int r = 0; r < 10; ++r) {
        for (int x = 0; x < 18; ++x) {
            ASSERT_EQ(images.raw().row(r)[x], 0);
        }
    }
}

TEST(FramePipeline, GrayAutoGainMeasuresThenConvertsTheSameFrame) {
    Images images(0, 8, 6, 1);
    ImageBuffer& raw = images.raw();
    // Bayer mode 0, gray naming: Green1 (0, 0) 100, Red (0, 1) 50, Blue (1, 0) 200, Green2 100.
    const int sites[2][2] = {{100, 50}, {200, 100}};
    for (int r = 0; r < 6; ++r) {
        for (int x = 0; x < 8; ++x) {
            raw.row(r)[x] = static_cast<uint8_t>(sites[r % 2][x % 2]);
        }
    }
    PipelineSettings s = settingsFor(0);
    s.bayerMode = 0;
    s.grayMode = 1;
    s.grayAutoCount = 1;
    FramePipeline pipeline;
    PipelineResult result = pipeline.run(s, images.set);
    ASSERT_TRUE(result.grayGains.has_value());
    // Gains are relative to 128, the level of Green1. Red 50 needs 256 to reach 100, blue 200
    // needs 64, and Green2 is already level, so it stays at 128.
    EXPECT_EQ(result.grayGains->red, 256);
    EXPECT_EQ(result.grayGains->blue, 64);
    EXPECT_EQ(result.grayGains->green2, 128);
    // A count of 1 measures once and drops to 0. The same frame is then converted with the new
    // gains, making every sample 100.
    EXPECT_EQ(result.grayAutoCount, 0);
    for (int r = 0; r < 6; ++r) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(raw.row(r)[x], 100) << r << " " << x;
        }
    }
    // "Every frame" counts down and stays armed; off does nothing.
    s.grayAutoCount = -1;
    result = pipeline.run(s, images.set);
    EXPECT_EQ(result.grayAutoCount, -2);
    s.grayAutoCount = 0;
    result = pipeline.run(s, images.set);
    EXPECT_FALSE(result.grayAutoCount.has_value());
    EXPECT_FALSE(result.grayGains.has_value());
}

TEST(FramePipeline, GrayModeGrayscaleIsTheLumaOfTheColourDemosaic) {
    Images images(0, 21, 13, 8);
    // Colour mode 2 with the same seed gets the same raw frame, demosaicked to colour.
    Images colour(2, 21, 13, 8);  // same seed: same raw frame
    const Frame rgb = demosaicked(colour, 1, ColourGains{});
    PipelineSettings s = settingsFor(0);
    s.grayMode = 2;
    FramePipeline pipeline;
    ASSERT_TRUE(pipeline.run(s, images.set).converted);
    for (int r = 0; r < 13; ++r) {
        for (int x = 0; x < 21; ++x) {
            const uint8_t* p = rgb.at(r, x);
            // Luma is taken from blue, green, red order. For example, B 10, G 200, R 100 gives
            // (11800 + 3000 + 110) / 100 = 149.
            const int y = std::min(255, (59 * p[1] + 30 * p[2] + 11 * p[0]) / 100);
            ASSERT_EQ(images.raw().row(r)[x], y) << r << " " << x;
        }
    }
}

TEST(FramePipeline, MonochromeMosaicModeIgnoresGrayModeAndHue) {
    Images images(1, 15, 9, 12);
    // Index 1 has no demosaic, so the expected frame starts as the raw frame. adjustByReference
    // skips hue and saturation and scales contrast for this mode.
    Frame expected = frameOf(images.raw());
    PipelineSettings s = settingsFor(1);
    s.grayMode = 1;
    s.grayOffsets = {-255, -255, -255, -255};
    s.grayAutoCount = -1;
    s.hue = 100;
    s.saturation = 100;
    s.contrast = 30;  // scaled by 4 for this mode
    adjustByReference(expected, s, 1);
    FramePipeline pipeline;
    const PipelineResult result = pipeline.run(s, images.set);
    ASSERT_TRUE(result.converted);
    EXPECT_FALSE(result.grayAutoCount.has_value());
    EXPECT_EQ(frameOf(images.output()).bytes, expected.bytes);
}

// ---- White balance ------------------------------------------------------------------------

TEST(FramePipeline, WhiteBalanceGainsAreUsedByTheSameFrame) {
    for (int index : {2, 4}) {
        Images images(index, 16, 10, 2);
        ImageBuffer& raw = images.raw();
        // At 16 bits the levels are multiplied by 4 to stay on the 10-bit scale.
        const int scale = index == 4 ? 4 : 1;
        // Bayer mode 1 (R G / G B): blue at half the green level.
        for (int r = 0; r < 10; ++r) {
            for (int x = 0; x < 16; ++x) {
                const int p = (r + 1) % 2;
                const int q = x % 2;
                // The parity matches the reference for mode 1: sites with p = 0 and q = 1 are blue
                // and get 50, all others get 100.
                const int v = scale * ((p == 0 && q == 1) ? 50 : 100);
                if (index == 4) {
                    const uint16_t w = static_cast<uint16_t>(v);
                    std::memcpy(raw.row(r) + 2 * x, &w, 2);
                } else {
                    raw.row(r)[x] = static_cast<uint8_t>(v);
                }
            }
        }
        // Blue gain 200 doubles blue to match green. Demosaicking the same frame with these gains
        // must give the pipeline's output.
        const Frame expected = demosaicked(images, 1, ColourGains{100, 100, 200});
        PipelineSettings s = settingsFor(index);
        s.autoWhiteBalance = true;
        FramePipeline pipeline;
        const PipelineResult result = pipeline.run(s, images.set);
        ASSERT_TRUE(result.whiteBalance.has_value());
        EXPECT_EQ(*result.whiteBalance, (ColourGains{100, 100, 200}));
        // Neither one-shot flag is set, so no request is reported as done.
        EXPECT_FALSE(result.whiteBalanceRequestDone);
        EXPECT_EQ(frameOf(images.output()).bytes, expected.bytes);
    }
}

TEST(FramePipeline, OneShotWhiteBalanceEndsOnlyWithBothFlags) {
    struct Case {
        bool once1, once2, done;
    };
    for (const Case c :
         {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        Images images(2, 8, 8, 6);
        PipelineSettings s = settingsFor(2);
        s.autoWhiteBalance = true;
        s.whiteBalanceOnce1 = c.once1;
        s.whiteBalanceOnce2 = c.once2;
        FramePipeline pipeline;
        EXPECT_EQ(pipeline.run(s, images.set).whiteBalanceRequestDone, c.done);
    }
    // A black frame gives nothing to balance: gains and request stay as they were.
    Images black(2, 8, 8, 6);
    std::memset(black.raw().pixels(), 0, black.raw().byteSize());
    PipelineSettings s = settingsFor(2);
    s.autoWhiteBalance = true;
    s.whiteBalanceOnce1 = s.whiteBalanceOnce2 = true;
    // Preset gains on a black frame: the result carries no gains and the request stays open.
    s.gains = {150, 100, 70};
    FramePipeline pipeline;
    const PipelineResult result = pipeline.run(s, black.set);
    EXPECT_FALSE(result.whiteBalance.has_value());
    EXPECT_FALSE(result.whiteBalanceRequestDone);
}

TEST(FramePipeline, GrayscaleModeBalancesBeforeItsDemosaic) {
    Images images(0, 8, 8, 3);
    PipelineSettings s = settingsFor(0);
    s.grayMode = 2;
    s.autoWhiteBalance = true;
    FramePipeline pipeline;
    // Gray mode 2 measures white balance before its demosaic; gray mode 1 does not.
    EXPECT_TRUE(pipeline.run(s, images.set).whiteBalance.has_value());
    s.grayMode = 1;
    EXPECT_FALSE(pipeline.run(s, images.set).whiteBalance.has_value());
}

// ---- Iris --------------------------------------------------------------------------------

TEST(FramePipeline, IrisDecisionsAreReturnedForTheSessionToApply) {
    Images images(2, 64, 48, 1);
    // The raw frame is at full 8-bit level. The iris input below waits two frames before asking
    // for gain 24 on the third.
    std::memset(images.raw().pixels(), 255, images.raw().byteSize());
    PipelineSettings s = settingsFor(2);
    s.iris = IrisInput{2, 100, 100, true};
    FramePipeline pipeline;
    EXPECT_EQ(pipeline.run(s, images.set).iris.action, IrisDecision::Action::Wait);
    EXPECT_EQ(pipeline.run(s, images.set).iris.action, IrisDecision::Action::Wait);
    const IrisDecision third = pipeline.run(s, images.set).iris;
    EXPECT_EQ(third.action, IrisDecision::Action::SetGain);
    EXPECT_EQ(third.value, 24);
    // Each pipeline counts its own frames.
    FramePipeline other;
    EXPECT_EQ(other.run(s, images.set).iris.action, IrisDecision::Action::Wait);
}

// ---- Robustness -----------------------------------------------------------------------------

TEST(FramePipeline, TinyFramesStayInsideTheirBuffers) {
    // Every stage, auto white balance, endless gray auto gain and iris are enabled together.
    PipelineSettings base;
    base.hue = 50;
    base.saturation = 50;
    base.gamma = 40;
    base.contrast = 10;
    base.sharpness = 20;
    base.brightness = -20;
    base.autoWhiteBalance = true;
    base.grayAutoCount = -1;
    base.iris = IrisInput{1, 100, 100, true};
    for (int index = 0; index < 6; ++index) {
        for (int w = 1; w <= 5; ++w) {
            for (int h = 1; h <= 5; ++h) {
                for (int grayMode : {0, 1, 2}) {
                    Images images(index, w, h, w * 10 + h);
                    PipelineSettings s = base;
                    s.colourModeIndex = index;
                    s.grayMode = grayMode;
                    s.mirrorVertical = (w + h) % 2 == 0;
                    FramePipeline pipeline;
                    // Three frames per pipeline exercise the state kept between frames, such as
                    // the iris count and the gray auto count.
                    for (int frame = 0; frame < 3; ++frame) {
                        EXPECT_TRUE(pipeline.run(s, images.set).converted);
                    }
                }
            }
        }
    }
}

TEST(FramePipeline, MissingOrMismatchedBuffersConvertNothing) {
    FramePipeline pipeline;
    ImageSet empty;
    PipelineSettings s = settingsFor(2);
    // An iris mode with a device available still yields ReportUnavailable when there are no
    // buffers.
    s.iris.mode = 2;
    s.iris.deviceAvailable = true;
    PipelineResult result = pipeline.run(s, empty);
    EXPECT_FALSE(result.converted);
    EXPECT_EQ(result.iris.action, IrisDecision::Action::ReportUnavailable);

    // Index 9 lies beyond the six colour modes.
    s.colourModeIndex = 9;
    EXPECT_FALSE(pipeline.run(s, empty).converted);

    // Buffers sized for 24 bits, settings asking for 48: the 16-bit raw image is missing.
    Images images(2, 10, 6, 1);
    s = settingsFor(4);
    EXPECT_FALSE(pipeline.run(s, images.set).converted);

    // An output image of another size than the raw image.
    s = settingsFor(2);
    ASSERT_TRUE(images.output().Create(12, 6, 24));
    // The output is 12 wide and the raw image 10.
    EXPECT_FALSE(pipeline.run(s, images.set).converted);

    // Sharpening without a scratch image of the output's format: the other stages still run.
    Images noScratch(2, 10, 6, 1);
    noScratch.set.buffer(ImageSlot::Scratch).Destroy();
    s.sharpness = 10;
    s.gamma = 50;
    Frame expected = demosaicked(noScratch, 1, ColourGains{});
    reference::applyTable(expected, reference::gammaTable(50, 255));
    // Without a scratch image the pipeline reports no conversion and skips sharpening, yet gamma
    // is still applied to the output.
    EXPECT_FALSE(pipeline.run(s, noScratch.set).converted);
    EXPECT_EQ(frameOf(noScratch.output()).bytes, expected.bytes);
}

TEST(FramePipeline, OutOfRangeSettingsAreClamped) {
    Images images(2, 12, 8, 4);
    PipelineSettings s = settingsFor(2);
    // Values far outside every range; the test asserts only that the conversion completes.
    s.gains = {5000, -3, -7};
    s.saturation = 100000;
    s.sharpness = 999;
    s.contrast = -100000;
    s.gamma = -40;
    s.brightness = 1 << 30;
    s.bayerMode = -1;
    FramePipeline pipeline;
    EXPECT_TRUE(pipeline.run(s, images.set).converted);
}

TEST(FramePipeline, PipelinesOfTwoSessionsRunAtOnce) {
    // Each session's pipeline with its own settings, concurrently, many frames: the results equal
    // those of a pipeline run alone.
    auto settingsA = settingsFor(2);
    settingsA.hue = 30;
    settingsA.saturation = 200;
    settingsA.gamma = 60;
    settingsA.sharpness = 8;
    auto settingsB = settingsFor(3);
    settingsB.hue = -70;
    settingsB.saturation = -120;
    settingsB.contrast = 40;
    settingsB.brightness = 50;

    // Reference output from a single run on its own thread, with the same seed each worker uses.
    auto expectedOf = [](const PipelineSettings& s, uint32_t seed) {
        Images images(s.colourModeIndex, 64, 32, seed);
        FramePipeline pipeline;
        pipeline.run(s, images.set);
        return frameOf(images.output());
    };
    const Frame expectedA = expectedOf(settingsA, 1);
    const Frame expectedB = expectedOf(settingsB, 2);

    // Each worker owns its pipeline and images and restores the raw frame before every run. same
    // is written only by its own thread and read after join.
    auto worker = [](const PipelineSettings& s, uint32_t seed, const Frame& expected, bool& same) {
        FramePipeline pipeline;
        Images images(s.colourModeIndex, 64, 32, seed);
        const Frame raw = frameOf(images.raw());
        same = true;
        for (int i = 0; i < 30; ++i) {
            std::memcpy(images.raw().pixels(), raw.data(), raw.bytes.size());
            pipeline.run(s, images.set);
            same = same && frameOf(images.output()).bytes == expected.bytes;
        }
    };
    bool sameA = false;
    bool sameB = false;
    // std::cref and std::ref pass references, since std::thread copies its arguments by default.
    std::thread a(worker, std::cref(settingsA), 1u, std::cref(expectedA), std::ref(sameA));
    std::thread b(worker, std::cref(settingsB), 2u, std::cref(expectedB), std::ref(sameB));
    a.join();
    b.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

}  // namespace
}  // namespace tavrin::imaging
