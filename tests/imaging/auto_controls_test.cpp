/*
 * Checks the automatic camera controls that work from a raw sensor mosaic. The iris side covers
 * per-window brightness means, the correction factor summed from them, the clamped gain and
 * exposure that factor yields, and the frame-counting AutoIris stepper; white balance and gray
 * gains come from mosaic site means. Mosaic builds frames of 8- or 16-bit samples with a
 * four-byte-aligned stride and lends them to each function as a RawView. Each test fills a mosaic
 * in a known pattern and compares the result with hand-worked numbers, including empty views, tiny
 * frames and black or saturated samples.
 */
#include "imaging/auto_controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tavrin::imaging {
namespace {

// A raw mosaic in plain memory.
struct Mosaic {
    int width;
    int height;
    int bytesPerSample;
    // Row length in bytes, rounded up to a multiple of four, so rows can carry padding past the
    // last sample.
    size_t stride;
    // Zero-filled on construction, so a mosaic that is never filled reads as all black.
    std::vector<uint8_t> bytes;

    // Stride example: width 3 at one byte per sample gives (3 + 3) & ~3 = 4, one padding byte per
    // row; width 10 at two bytes gives 20 with none.
    Mosaic(int w, int h, int bps = 1)
        : width(w),
          height(h),
          bytesPerSample(bps),
          stride((static_cast<size_t>(w) * bps + 3) & ~size_t{3}),
          bytes(stride * h) {}

    // Writes sample x of memory row r; a 16-bit sample is copied as two bytes in host order, and
    // the casts truncate values outside the sample range.
    void set(int r, int x, int v) {
        if (bytesPerSample == 1) {
            bytes[r * stride + x] = static_cast<uint8_t>(v);
        } else {
            const uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(&bytes[r * stride + 2 * x], &w, 2);
        }
    }
    // Sets every sample but leaves row padding untouched.
    void fill(int v) {
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) {
                set(r, x, v);
            }
        }
    }
    // Value by mosaic phase (p, q) for a Bayer mode.
    void fillSites(int bayerMode, const int values[2][2]) {
        // Bit 0 of bayerMode shifts the row phase and bit 1 the column phase; for example mode 3
        // at (0, 0) takes values[1][1], so the same four values land on different memory sites in
        // each mode.
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) {
                set(r, x, values[(r + (bayerMode & 1)) % 2][(x + (bayerMode >> 1)) % 2]);
            }
        }
    }
    // The view points into bytes, so it is only valid while this mosaic lives and the vector is
    // not resized.
    RawView view() const { return RawView{bytes.data(), stride, width, height, bytesPerSample}; }
};

// ---- Iris ---------------------------------------------------------------------------------

TEST(IrisWindows, CoverExactlyTheirRectanglesWithRowZeroAtTheTop) {
    // 20 x 20: columns [fx0 * 20, fx1 * 20) and memory rows [20 - fy1 * 20, 20 - fy0 * 20), so
    // the windows at the bottom of the picture lie in the last memory rows.
    struct Rect {
        // Memory-row coordinates: a top of 16 puts the block in the last rows, which is the bottom
        // of the picture.
        int left, top;  // each window is 2 x 2 samples
    };
    // Each 2 x 2 block lies inside one window's rectangle of the 20 x 20 frame, and window i's
    // expected mean of inside + i shows it reads only its own block.
    const Rect windows[kIrisWindowCount] = {{2, 16}, {2, 2}, {9, 9}, {16, 16}, {16, 2}};
    // Paints window i's block with inside + i and every other sample with outside, then returns
    // the five means.
    auto paint = [&](int inside, int outside) {
        Mosaic m(20, 20);
        m.fill(outside);
        for (int i = 0; i < kIrisWindowCount; ++i) {
            for (int r = 0; r < 2; ++r) {
                for (int x = 0; x < 2; ++x) {
                    m.set(windows[i].top + r, windows[i].left + x, inside + i);
                }
            }
        }
        return irisWindowMeans(m.view());
    };
    // A window reaching outside its rectangle would take in 255s; one falling short of it, or
    // shifted, would take in 100s.
    EXPECT_EQ(paint(10, 255), (IrisWindowMeans{10, 11, 12, 13, 14}));
    EXPECT_EQ(paint(0, 100), (IrisWindowMeans{0, 1, 2, 3, 4}));

    // At the sensor size, window 0 is columns 65..130 and memory rows 396..444.
    Mosaic m(656, 494);
    // Only window 0's rectangle is 255; a window reaching past it would average in zeros, and the
    // other four reading 0 shows none of them overlaps it.
    for (int r = 396; r <= 444; ++r) {
        for (int x = 65; x <= 130; ++x) {
            m.set(r, x, 255);
        }
    }
    EXPECT_EQ(irisWindowMeans(m.view()), (IrisWindowMeans{255, 0, 0, 0, 0}));
}

TEST(IrisWindows, SixteenBitSamplesCountAsTheirTopEightBits) {
    Mosaic m(100, 100, 2);
    m.fill(0x3FF);  // 1023 -> 255
    EXPECT_EQ(irisWindowMeans(m.view()), (IrisWindowMeans{255, 255, 255, 255, 255}));
    m.fill(0x401);  // bit 10 set: (0x401 >> 2) & 255 = 0
    EXPECT_EQ(irisWindowMeans(m.view()), (IrisWindowMeans{0, 0, 0, 0, 0}));
}

// A 3 x 2 frame is too small for any window to hold a sample, and an empty view has no data; both
// report all-zero means.
TEST(IrisWindows, TinyFramesHaveEmptyWindows) {
    Mosaic m(3, 2);
    m.fill(90);
    EXPECT_EQ(irisWindowMeans(m.view()), (IrisWindowMeans{0, 0, 0, 0, 0}));
    EXPECT_EQ(irisWindowMeans(RawView{}), (IrisWindowMeans{0, 0, 0, 0, 0}));
}

// One worked example: a mean shared by all five windows, the exact double factor it gives, and
// gain and exposure before and after applying it.
struct IrisCase {
    uint32_t mean;  // all five windows
    double correction;
    int gainBefore, gainAfter;
    int exposureBefore, exposureAfter;
};

TEST(IrisCorrection, WorkedFactorsAndResults) {
    // The factors are compared exactly, so they carry the rounding of summing four band steps; the
    // truncation to int then shows in results such as 79 and 199.
    const IrisCase cases[] = {
        // 0.85 - 4 * 0.15 is just below 0.25 in doubles.
        {255, 0.24999999999999992, 100, 24, 100, 400},
        // 1.05 + 4 * 0.05 is just above 1.25: 100 / e = 79.99...
        {50, 1.2500000000000002, 3, 4, 100, 79},
        // 1.1 + 4 * 0.1 is just above 1.5: 200 * e = 300.00..., 300 / e = 199.99...
        {40, 1.5000000000000004, 200, 300, 300, 199},
    };
    for (const IrisCase& c : cases) {
        const double e = irisCorrection({c.mean, c.mean, c.mean, c.mean, c.mean});
        EXPECT_EQ(e, c.correction) << c.mean;
        EXPECT_TRUE(irisNeedsCorrection(e));
        // Gain is multiplied by the factor and exposure divided by it, each truncated: 100 x
        // 0.2499... gives 24 and 100 / 0.2499... gives 400; 3 x 1.25 would truncate to 3, but a
        // raising factor gives at least 4.
        EXPECT_EQ(irisGain(e, c.gainBefore), c.gainAfter) << c.mean;
        EXPECT_EQ(irisExposure(e, c.exposureBefore), c.exposureAfter) << c.mean;
    }
}

// From these cases each window adds to 1.0: above 200 subtracts 0.15, 161..200 subtracts 0.1,
// 100..160 nothing, 50..99 adds 0.05 and under 50 adds 0.1.
TEST(IrisCorrection, BandsAndDeadZone) {
    EXPECT_EQ(irisCorrection({100, 160, 130, 100, 160}), 1.0);
    EXPECT_FALSE(irisNeedsCorrection(1.0));
    EXPECT_EQ(irisCorrection({201, 100, 100, 100, 100}), 0.85);
    EXPECT_EQ(irisCorrection({200, 100, 100, 100, 100}), 0.9);
    EXPECT_EQ(irisCorrection({161, 100, 100, 100, 100}), 0.9);
    EXPECT_EQ(irisCorrection({160, 100, 100, 100, 100}), 1.0);
    EXPECT_EQ(irisCorrection({49, 100, 100, 100, 100}), 1.1);
    EXPECT_EQ(irisCorrection({99, 100, 100, 100, 100}), 1.05);
    EXPECT_EQ(irisCorrection({100, 201, 161, 49, 99}), 1.0 - 0.15 - 0.1 + 0.1 + 0.05);
    // Both ends of the dead band are exclusive.
    EXPECT_TRUE(irisNeedsCorrection(0.6));
    EXPECT_TRUE(irisNeedsCorrection(1.2));
    // So only a factor strictly between 0.6 and 1.2 leaves the settings alone, and 1.0 always
    // falls there.
    EXPECT_FALSE(irisNeedsCorrection(0.61));
    EXPECT_FALSE(irisNeedsCorrection(1.19));
}

// Gain stays within 0..1023, a raising factor never gives a gain below 4, exposure results under 4
// become 4, and exposure 524 with factor 0.25 stays 524 instead of growing to 2096.
TEST(IrisCorrection, ClampsGainAndExposure) {
    EXPECT_EQ(irisGain(1.5, 1000), 1023);
    EXPECT_EQ(irisGain(0.25, 0), 0);
    EXPECT_EQ(irisGain(1.3, 2), 4);  // raising never stays below 4
    EXPECT_EQ(irisExposure(0.25, 524), 524);
    EXPECT_EQ(irisExposure(0.5, 2), 4);
    EXPECT_EQ(irisExposure(1.5, 2), 4);  // a raising factor never gives less than 4
    EXPECT_EQ(irisExposure(1.25, 20), 16);
    EXPECT_EQ(irisExposure(0.25, 3), 12);
}

// Mode 0 and a mode outside 0..2 report off, while a missing device or an empty frame reports
// unavailable; none of these frames advances the counter.
TEST(AutoIris, OffAndUnavailableAreReportedEveryFrameWithoutCounting) {
    Mosaic m(64, 48);
    m.fill(255);
    AutoIris iris;
    IrisInput off;
    off.mode = 0;
    off.deviceAvailable = true;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(iris.step(off, m.view()).action, IrisDecision::Action::ReportOff);
    }
    IrisInput noDevice{2, 100, 100, false};
    EXPECT_EQ(iris.step(noDevice, m.view()).action, IrisDecision::Action::ReportUnavailable);
    IrisInput gain{2, 100, 100, true};
    EXPECT_EQ(iris.step(gain, RawView{}).action, IrisDecision::Action::ReportUnavailable);
    IrisInput unknownMode{3, 100, 100, true};
    EXPECT_EQ(iris.step(unknownMode, m.view()).action, IrisDecision::Action::ReportOff);

    // None of that counted: the first measuring frame is still the third one with the iris on.
    EXPECT_EQ(iris.step(gain, m.view()).action, IrisDecision::Action::Wait);
    EXPECT_EQ(iris.step(gain, m.view()).action, IrisDecision::Action::Wait);
    const IrisDecision third = iris.step(gain, m.view());
    EXPECT_EQ(third.action, IrisDecision::Action::SetGain);
    EXPECT_EQ(third.value, 24);
}

// The counter restarts after each measurement, and each of frames 3, 6 and 9 corrects the input's
// exposure of 300 to 199, so the stepper works from the input value rather than from its own last
// result.
TEST(AutoIris, MeasuresEveryThirdFrame) {
    Mosaic dark(64, 48);
    dark.fill(40);
    AutoIris iris;
    IrisInput exposure{1, 100, 300, true};
    for (int frame = 1; frame <= 9; ++frame) {
        const IrisDecision d = iris.step(exposure, dark.view());
        if (frame % 3 == 0) {
            EXPECT_EQ(d.action, IrisDecision::Action::SetExposure) << frame;
            EXPECT_EQ(d.value, 199);
            EXPECT_EQ(d.correction, 1.5000000000000004);
        } else {
            EXPECT_EQ(d.action, IrisDecision::Action::Wait) << frame;
        }
    }
    // A mid-grey frame puts every window in the 100..160 band, factor 1.0, so the measuring frame
    // returns Keep instead of a new setting.
    Mosaic mid(64, 48);
    mid.fill(130);
    AutoIris other;
    other.step(exposure, mid.view());
    other.step(exposure, mid.view());
    EXPECT_EQ(other.step(exposure, mid.view()).action, IrisDecision::Action::Keep);
}

// ---- White balance ------------------------------------------------------------------------

struct BalanceCase {
    int green, blue, red;
    ColourGains expected;
};

// The same phase values go in under every Bayer mode, so the gains must not depend on the mode;
// green keeps 100 and the other two get 100 x green mean / site mean, capped at 400 (100 x 100 /
// 12 = 833 becomes 400), with red's gain listed first and blue's last.
TEST(WhiteBalance, GainsFromSiteMeansInEveryBayerMode) {
    const BalanceCase cases[] = {
        {100, 100, 100, {100, 100, 100}},
        {100, 50, 100, {100, 100, 200}},
        {100, 25, 100, {100, 100, 400}},
        {100, 12, 100, {100, 100, 400}},  // an eighth: limited to 400
        {200, 200, 50, {400, 100, 100}},
        {80, 160, 80, {100, 100, 50}},
    };
    for (int mode = 0; mode < 4; ++mode) {
        for (const BalanceCase& c : cases) {
            // Phases (0, 0) and (1, 1) green, (0, 1) blue, (1, 0) red.
            const int sites[2][2] = {{c.green, c.blue}, {c.red, c.green}};
            Mosaic m(16, 8);
            m.fillSites(mode, sites);
            const std::optional<ColourGains> gains = balanceWhite(m.view(), mode);
            ASSERT_TRUE(gains.has_value());
            EXPECT_EQ(*gains, c.expected) << "mode " << mode << " blue " << c.blue;
        }
    }
}

// Green 800 against blue 400 gives 200 and against red 1000 gives 80, values that only whole
// 16-bit words can produce.
TEST(WhiteBalance, SixteenBitMosaicUsesWholeWords) {
    const int sites[2][2] = {{800, 400}, {1000, 800}};
    Mosaic m(10, 6, 2);
    m.fillSites(1, sites);
    const std::optional<ColourGains> gains = balanceWhite(m.view(), 1);
    ASSERT_TRUE(gains.has_value());
    EXPECT_EQ(*gains, (ColourGains{80, 100, 200}));
}

// No gains come back for a black frame, for a blue site averaging zero, for a site with no
// samples, or for an empty view.
TEST(WhiteBalance, NothingToMeasureKeepsTheGains) {
    Mosaic black(16, 8);
    EXPECT_FALSE(balanceWhite(black.view(), 1).has_value());
    const int noBlue[2][2] = {{100, 0}, {100, 100}};
    Mosaic m(16, 8);
    m.fillSites(0, noBlue);
    EXPECT_FALSE(balanceWhite(m.view(), 0).has_value());
    // One column: the blue and one green site have no samples at all.
    Mosaic column(1, 8);
    column.fill(100);
    EXPECT_FALSE(balanceWhite(column.view(), 0).has_value());
    EXPECT_FALSE(balanceWhite(RawView{}, 0).has_value());
}

// ---- Gray gain ----------------------------------------------------------------------------

TEST(GrayAutoGain, BringsSitesToGreen1) {
    // Gray naming: Green1 (0, 0), Red (0, 1), Blue (1, 0), Green2 (1, 1).
    for (int mode = 0; mode < 4; ++mode) {
        // Green1 120, Red 60, Blue 240, Green2 90: Green1 gets 128 and each other site 128 x
        // Green1's mean / its own mean, truncated; the previous gains 1..4 play no part when every
        // site has samples.
        const int sites[2][2] = {{120, 60}, {240, 90}};
        Mosaic m(8, 6);
        m.fillSites(mode, sites);
        const std::optional<GraySiteValues> gains =
            balanceGray(m.view(), mode, GraySiteValues{1, 2, 3, 4});
        ASSERT_TRUE(gains.has_value());
        EXPECT_EQ(gains->green1, 128);
        EXPECT_EQ(gains->red, 256);     // 120 / 60 * 128
        EXPECT_EQ(gains->blue, 64);     // 120 / 240 * 128
        EXPECT_EQ(gains->green2, 170);  // trunc(120 / 90 * 128) = trunc(170.67)
    }
}

// Samples of 0 and 255 are left out of a site's mean, and a site left with none keeps its previous
// gain; an all-255 frame or an all-zero 16-bit frame gives no result at all.
TEST(GrayAutoGain, LeavesOutBlackAndSaturatedSamples) {
    const int sites[2][2] = {{100, 255}, {0, 100}};
    Mosaic m(8, 6);
    m.fillSites(0, sites);
    // Half the Green2 samples 0: they are left out, so the site's mean stays 100.
    for (int x = 1; x < 8; x += 4) {
        m.set(1, x, 0);
    }
    const std::optional<GraySiteValues> gains =
        balanceGray(m.view(), 0, GraySiteValues{11, 22, 33, 44});
    ASSERT_TRUE(gains.has_value());
    EXPECT_EQ(gains->red, 11);   // all 255: no samples, previous gain kept
    EXPECT_EQ(gains->blue, 44);  // all 0: no samples, previous gain kept
    EXPECT_EQ(gains->green2, 128);
    EXPECT_EQ(gains->green1, 128);

    Mosaic saturated(8, 6);
    saturated.fill(255);
    EXPECT_FALSE(balanceGray(saturated.view(), 0, GraySiteValues{}).has_value());
    Mosaic wide(8, 6, 2);
    EXPECT_FALSE(balanceGray(wide.view(), 0, GraySiteValues{}).has_value());
}

// The gain is not clamped to a byte: Red's mean of 1 against Green1's 254 gives 32512.
TEST(GrayAutoGain, DarkSiteGetsAGainAboveTheByteRange) {
    const int sites[2][2] = {{254, 1}, {254, 254}};
    Mosaic m(4, 4);
    m.fillSites(2, sites);
    const std::optional<GraySiteValues> gains = balanceGray(m.view(), 2, GraySiteValues{});
    ASSERT_TRUE(gains.has_value());
    EXPECT_EQ(gains->red, 254 * 128);
}

}  // namespace
}  // namespace tavrin::imaging
