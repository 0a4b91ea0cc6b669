/*
 * Checks the demosaic routines against referenceDemosaic, a plain reference that rebuilds blue,
 * green and red for each pixel of a Bayer frame from weighted neighbours, scales blue and red by
 * their gains and clamps all three to the output depth. Every parameterised test runs once for
 * each routine table in kVariants, and SetUp skips a table that returns null. demosaicInto writes
 * a RawFrame into an 8- or 16-bit ImageBuffer, fills the destination with kSentinel, then applies
 * the interior routine before the border routine. expectOutput compares each pixel with the
 * reference and checks that bytes outside the three colour samples still hold the sentinel.
 */
#include "imaging/demosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/image_buffer.h"

namespace tavrin::imaging {
namespace {

// A raw frame as plain numbers, row-major.
struct RawFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> samples;
    // The index is row times width plus column, with no bounds check, so callers must keep r and x
    // inside the frame.
    uint32_t at(int32_t r, int32_t x) const { return samples[static_cast<size_t>(r) * width + x]; }
};

using Bgr = std::array<uint32_t, 3>;

// Straightforward demosaic, written from the weight table one case at a
// time. Frames of at least 5 x 5 only.
std::vector<Bgr> referenceDemosaic(const RawFrame& raw, const DemosaicParams& params,
                                   uint32_t maxValue) {
    // Bit 0 of the Bayer mode shifts the pattern by one row and bit 1 shifts it by one column,
    // through p and q below.
    const int32_t a = params.bayerMode & 1;
    const int32_t b = (params.bayerMode >> 1) & 1;
    // Gains clamp to 0..800 and are multiplied by 1.28 with truncation, so gain 100 gives a factor
    // of 128. The blue and red weights sum to 16, and 16 x 128 = 2048 = 1 << 11, so at gain 100
    // the >> 11 below returns a uniform level unchanged.
    const auto gR = static_cast<int32_t>(std::clamp(params.redGain, 0, 800) * 1.28);
    const auto gB = static_cast<int32_t>(std::clamp(params.blueGain, 0, 800) * 1.28);
    // An index outside the frame moves 4 rows or columns back inside. Because the step is even,
    // the parity is kept and the substitute sample has the same Bayer colour. Offsets run from -2
    // to +1, so -2 maps to 2 and n maps to n - 4; both land inside the frame only on frames of at
    // least 5 x 5.
    const auto wrap = [](int32_t i, int32_t n) { return i < 0 ? i + 4 : (i > n - 1 ? i - 4 : i); };
    std::vector<Bgr> out(static_cast<size_t>(raw.width) * raw.height);
    for (int32_t r = 0; r < raw.height; ++r) {
        for (int32_t x = 0; x < raw.width; ++x) {
            const auto N = [&](int32_t dr, int32_t dc) {
                return static_cast<int32_t>(
                    raw.at(wrap(r + dr, raw.height), wrap(x + dc, raw.width)));
            };
            // p and q choose one of four site types. In mode 0, row 0, column 1 gives p = 0 and q
            // = 1, the case in which blue weights its own sample by 9.
            const int32_t p = (r + a) % 2;
            const int32_t q = (x + b) % 2;
            int32_t sb = 0;
            int32_t g = 0;
            int32_t sr = 0;
            // In each case blue and red take weights 9, 3, 3 and 1 over four samples, 16 in all,
            // and green averages two samples with truncation, so greens 3 and 4 give 3.
            if (p == 0 && q == 0) {
                sb = 9 * N(0, -1) + 3 * N(0, 1) + 3 * N(-2, -1) + N(-2, 1);
                g = (N(-1, -1) + N(0, 0)) >> 1;
                sr = 9 * N(-1, 0) + 3 * N(-1, -2) + 3 * N(1, 0) + N(1, -2);
            } else if (p == 0 && q == 1) {
                sb = 9 * N(0, 0) + 3 * N(0, -2) + 3 * N(-2, 0) + N(-2, -2);
                g = (N(0, -1) + N(-1, 0)) >> 1;
                sr = 9 * N(-1, -1) + 3 * N(1, -1) + 3 * N(-1, 1) + N(1, 1);
            } else if (p == 1 && q == 0) {
                sb = 9 * N(-1, -1) + 3 * N(1, -1) + 3 * N(-1, 1) + N(1, 1);
                g = (N(0, -1) + N(-1, 0)) >> 1;
                sr = 9 * N(0, 0) + 3 * N(0, -2) + 3 * N(-2, 0) + N(-2, -2);
            } else {
                sb = 9 * N(-1, 0) + 3 * N(-1, -2) + 3 * N(1, 0) + N(1, -2);
                g = (N(-1, -1) + N(0, 0)) >> 1;
                sr = 9 * N(0, -1) + 3 * N(0, 1) + 3 * N(-2, -1) + N(-2, 1);
            }
            // Green bypasses the gains. Blue and red are multiplied by their factor, shifted right
            // by 11 and clamped to maxValue. For example, at gain 137 (factor 175) a uniform 200
            // gives sr = 3200, and 3200 x 175 >> 11 = 273, which is clamped to 255 at 8 bits.
            const auto m = static_cast<int32_t>(maxValue);
            out[static_cast<size_t>(r) * raw.width + x] = {
                static_cast<uint32_t>(std::min(m, (sb * gB) >> 11)),
                static_cast<uint32_t>(std::min(m, g)),
                static_cast<uint32_t>(std::min(m, (sr * gR) >> 11))};
        }
    }
    return out;
}

// Two-byte samples are little-endian, low byte first, matching writeSample.
uint32_t readSample(const uint8_t* p, int sampleBytes) {
    return sampleBytes == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
}

void writeSample(uint8_t* p, int sampleBytes, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    if (sampleBytes == 2) {
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

// Seeding mt19937 makes each frame reproducible from its seed. The mask bounds the samples, for
// example 0x3FF keeps them within 10 bits.
RawFrame randomFrame(int32_t width, int32_t height, uint32_t mask, uint32_t seed) {
    std::mt19937 random(seed);
    RawFrame frame{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (uint32_t& v : frame.samples) {
        v = random() & mask;
    }
    return frame;
}

RawFrame uniformFrame(int32_t width, int32_t height, uint32_t value) {
    return RawFrame{width, height,
                    std::vector<uint32_t>(static_cast<size_t>(width) * height, value)};
}

constexpr uint8_t kSentinel = 0xA5;

// The routines under test: those the library runs (chosen for this
// processor), and each vector level's own.
struct Variant {
    const char* name;
    // Returns null when that table cannot run here, which SetUp turns into a skip.
    const DemosaicRoutines* (*routines)();
};

// Wraps the library's own entry points in a table so they go through the same tests as the
// per-level tables. The table is static, so the returned pointer stays valid.
const DemosaicRoutines* chosenRoutines() {
    static const DemosaicRoutines chosen{demosaicInterior8, demosaicBorder8, demosaicInterior16,
                                         demosaicBorder16};
    return &chosen;
}

const Variant kVariants[] = {
    {"Chosen", chosenRoutines},
    {"Baseline", [] { return demosaicRoutines(VectorLevel::Baseline); }},
    {"Avx2", [] { return demosaicRoutines(VectorLevel::Avx2); }},
};

class Demosaic : public ::testing::TestWithParam<Variant> {
  protected:
    void SetUp() override {
        routines_ = GetParam().routines();
        if (routines_ == nullptr) {
            GTEST_SKIP() << GetParam().name << " does not run on this processor";
        }
    }
    const DemosaicRoutines& routines() const { return *routines_; }

  private:
    const DemosaicRoutines* routines_ = nullptr;
};

// Runs both passes through ApplyRoutine on image buffers. The destination is
// filled with a sentinel first, so untouched bytes can be recognised.
struct DemosaicRun {
    ImageBuffer raw;
    ImageBuffer out;
    int sampleBytes = 1;
    int interior = 0;
    int border = 0;
};

void demosaicInto(const DemosaicRoutines& routines, DemosaicRun& run, const RawFrame& frame,
                  int rawBits, int outBits, const DemosaicParams& params) {
    ASSERT_TRUE(run.raw.Create(frame.width, frame.height, static_cast<uint16_t>(rawBits)));
    ASSERT_TRUE(run.out.Create(frame.width, frame.height, static_cast<uint16_t>(outBits)));
    // 8-bit raw gives 1 byte per sample and 16-bit raw gives 2.
    run.sampleBytes = rawBits / 8;
    for (int32_t r = 0; r < frame.height; ++r) {
        for (int32_t x = 0; x < frame.width; ++x) {
            writeSample(run.raw.row(r) + x * run.sampleBytes, run.sampleBytes, frame.at(r, x));
        }
    }
    // The sentinel covers the whole destination, row padding included, so expectOutput can detect
    // a stray write anywhere.
    std::memset(run.out.pixels(), kSentinel, run.out.byteSize());
    const bool eight = rawBits == 8;
    // The interior pass runs before the border pass. Both get the same params and no mask, and
    // each result is kept for the caller to check.
    run.interior = run.out.ApplyRoutine(eight ? routines.interior8 : routines.interior16, run.raw,
                                        nullptr, 0, 0, &params, nullptr);
    run.border = run.out.ApplyRoutine(eight ? routines.border8 : routines.border16, run.raw,
                                      nullptr, 0, 0, &params, nullptr);
}

Bgr outputPixel(const ImageBuffer& out, int sampleBytes, int32_t r, int32_t x) {
    // Pixels start at x times bytesPerPixel and hold blue, green and red in that order. At 48
    // bits, for example, there are 6 bytes per pixel and blue is bytes 0 and 1.
    const uint8_t* p = out.row(r) + x * out.bytesPerPixel();
    return {readSample(p, sampleBytes), readSample(p + sampleBytes, sampleBytes),
            readSample(p + 2 * sampleBytes, sampleBytes)};
}

// Compares every output pixel with the expected one and checks that the
// fourth sample of each pixel and the row padding were not written. Reports
// the first difference only.
void expectOutput(const DemosaicRun& run, const std::vector<Bgr>& expected,
                  const std::string& what) {
    const ImageBuffer& out = run.out;
    for (int32_t r = 0; r < out.height(); ++r) {
        for (int32_t x = 0; x < out.width(); ++x) {
            const Bgr got = outputPixel(out, run.sampleBytes, r, x);
            const Bgr& want = expected[static_cast<size_t>(r) * out.width() + x];
            if (got != want) {
                ADD_FAILURE() << what << ": first difference at row " << r << ", column " << x
                              << ": got B,G,R " << got[0] << "," << got[1] << "," << got[2]
                              << ", expected " << want[0] << "," << want[1] << "," << want[2];
                return;
            }
        }
        const uint8_t* row = out.row(r);
        for (uint32_t i = 0; i < out.stride(); ++i) {
            // A byte counts as colour when it lies inside the row's pixels and within the first
            // three samples of its pixel. With 32-bit output (4 bytes per pixel, 1-byte samples),
            // bytes 3, 7, 11 and so on must keep the sentinel, as must every padding byte after
            // width x 4.
            const bool colour = i < static_cast<uint32_t>(out.width()) * out.bytesPerPixel() &&
                                i % out.bytesPerPixel() < 3u * run.sampleBytes;
            if (!colour && row[i] != kSentinel) {
                ADD_FAILURE() << what << ": byte " << i << " of row " << r
                              << " outside the three colour samples was written";
                return;
            }
        }
    }
}

struct DepthCase {
    int rawBits;
    int outBits;
    uint32_t sampleMask;
    uint32_t maxValue;
};

// The mask bounds the random input and maxValue is the reference's clamp ceiling. The last case
// feeds full 16-bit samples but still clamps at 1023.
constexpr DepthCase kDepths[] = {
    {8, 24, 0xFF, 255},    {8, 32, 0xFF, 255},     {16, 48, 0x3FF, 1023},
    {16, 64, 0x3FF, 1023}, {16, 48, 0xFFFF, 1023},  // samples beyond 10 bits must clamp the same
                                                    // way
};

TEST_P(Demosaic, MatchesReferenceOnRandomFrames) {
    struct Size {
        int32_t width;
        int32_t height;
    };
    // Small frames, and widths around whole vectors of the variants (8 and 16
    // columns), with a column left over or not.
    const Size sizes[] = {{5, 5},   {6, 5},  {5, 8},  {7, 9},   {16, 6}, {21, 6},
                          {33, 17}, {36, 7}, {38, 5}, {40, 41}, {657, 7}};
    const DemosaicParams gains[] = {
        {0, 100, 100, 100}, {0, 137, 100, 81}, {0, 800, 100, 0}, {0, 400, 555, 399}};
    // The seed grows with every frame, so no two combinations share the same input.
    uint32_t seed = 1;
    for (const DepthCase& depth : kDepths) {
        for (const Size& size : sizes) {
            for (int mode = 0; mode < 4; ++mode) {
                // params is a copy, so setting the mode leaves the gains table intact.
                for (DemosaicParams params : gains) {
                    params.bayerMode = mode;
                    const RawFrame frame =
                        randomFrame(size.width, size.height, depth.sampleMask, seed++);
                    DemosaicRun run;
                    demosaicInto(routines(), run, frame, depth.rawBits, depth.outBits, params);
                    // Both routines return 1 when they have run, as asserted here.
                    ASSERT_EQ(run.interior, 1);
                    ASSERT_EQ(run.border, 1);
                    const std::string what =
                        std::to_string(depth.rawBits) + " to " + std::to_string(depth.outBits) +
                        " bits, " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                        ", mode " + std::to_string(mode) + ", gains " +
                        std::to_string(params.redGain) + "/" + std::to_string(params.blueGain);
                    expectOutput(run, referenceDemosaic(frame, params, depth.maxValue), what);
                }
            }
        }
    }
}

TEST_P(Demosaic, MatchesReferenceOnAFullSensorFrame) {
    // Only 8 to 24 bits and 10-bit samples in 16 to 48 bits are tried at this size.
    for (const DepthCase& depth : {kDepths[0], kDepths[2]}) {
        for (int mode = 0; mode < 4; ++mode) {
            const DemosaicParams params{mode, 123, 100, 211};
            const RawFrame frame = randomFrame(656, 494, depth.sampleMask, 99 + mode);
            DemosaicRun run;
            demosaicInto(routines(), run, frame, depth.rawBits, depth.outBits, params);
            expectOutput(run, referenceDemosaic(frame, params, depth.maxValue),
                         "656x494, " + std::to_string(depth.rawBits) + " bits, mode " +
                             std::to_string(mode));
        }
    }
}

// Hand-worked pixels on a frame that is zero except for one sample, so each
// expected value follows from a single weight.
TEST_P(Demosaic, SingleSampleSpreadsWithItsWeights) {
    struct Case {
        int mode;
        int32_t sampleRow, sampleColumn;
        uint32_t value;
        int32_t r, x;
        Bgr expected;
    };
    const Case cases[] = {
        // Mode 1 (R G / G B): raw (0,0) is red. Output (1,1) sits on a blue
        // site and takes it with weight 9: 9 x 160 x 128 >> 11 = 90.
        {1, 0, 0, 160, 1, 1, {0, 0, 90}},
        // Output (1,3) reads reds (0,2), (2,2), (0,4), (2,4): not (0,0).
        {1, 0, 0, 160, 1, 3, {0, 0, 0}},
        // Output (1,1) takes red (0,2) with weight 3: 3 x 160 / 16 = 30.
        {1, 0, 2, 160, 1, 1, {0, 0, 30}},
        // Mode 0 (G B / R G): raw (0,1) is blue; output (0,1) is that site:
        // 9 x 64 x 128 >> 11 = 36; output (2,1) sees it two rows up: 3 x 64 / 16.
        {0, 0, 1, 64, 0, 1, {36, 0, 0}},
        {0, 0, 1, 64, 2, 1, {12, 0, 0}},
        // Green is the mean of the block's two greens: raw (1,1) is green in
        // mode 0, output (1,1) averages it with raw (0,0).
        {0, 1, 1, 201, 1, 1, {0, 100, 0}},
    };
    // Each case uses a fresh 8 x 8 zero frame with every gain at 100 (factor 128), so a weight w
    // turns value v into w x v / 16.
    for (const Case& c : cases) {
        RawFrame frame = uniformFrame(8, 8, 0);
        frame.samples[static_cast<size_t>(c.sampleRow) * 8 + c.sampleColumn] = c.value;
        DemosaicRun run;
        demosaicInto(routines(), run, frame, 8, 24, DemosaicParams{c.mode, 100, 100, 100});
        EXPECT_EQ(outputPixel(run.out, 1, c.r, c.x), c.expected)
            << "mode " << c.mode << ", sample (" << c.sampleRow << "," << c.sampleColumn
            << "), output (" << c.r << "," << c.x << ")";
    }
}

TEST_P(Demosaic, UniformFramesStayUniformAtAnySize) {
    // Frames under 5 x 5 included: the border never reads outside the frame
    // (the sanitizer build checks) and still sees only the uniform value.
    for (const DepthCase& depth : kDepths) {
        for (int32_t width = 1; width <= 9; ++width) {
            for (int32_t height = 1; height <= 9; ++height) {
                for (int mode = 0; mode < 4; ++mode) {
                    // v is 3/5 of the maximum: 153 at 8 bits and 613 at 10 bits. A uniform frame
                    // at gain 100 must return v in all three samples, including at the wrapped
                    // border.
                    const uint32_t v = depth.maxValue * 3 / 5;
                    DemosaicRun run;
                    demosaicInto(routines(), run, uniformFrame(width, height, v), depth.rawBits,
                                 depth.outBits, DemosaicParams{mode, 100, 100, 100});
                    expectOutput(
                        run, std::vector<Bgr>(static_cast<size_t>(width) * height, {v, v, v}),
                        std::to_string(width) + "x" + std::to_string(height) + ", " +
                            std::to_string(depth.outBits) + " bits, mode " + std::to_string(mode));
                }
            }
        }
    }
}

TEST_P(Demosaic, GainsClampAtTheTopAndReachZero) {
    // Red gain 800: factor 1024, (1600 x 1024) >> 11 = 800, clamped; blue 0.
    for (const DepthCase& depth : {kDepths[0], kDepths[1], kDepths[2], kDepths[3]}) {
        DemosaicRun run;
        demosaicInto(routines(), run, uniformFrame(12, 10, 100), depth.rawBits, depth.outBits,
                     DemosaicParams{2, 800, 100, 0});
        // The expected red is 255 at 8 bits and 800 at 10 bits, the point at which the clamp stops
        // mattering.
        const uint32_t red = std::min<uint32_t>(800, depth.maxValue);
        expectOutput(run, std::vector<Bgr>(120, {0, 100, red}),
                     std::to_string(depth.outBits) + " bits");
    }
}

// referenceDemosaic computes the same factors inline from the clamped gain.
TEST(DemosaicGains, FactorsTruncate) {
    EXPECT_EQ(demosaicGainFactor(100), 128);
    EXPECT_EQ(demosaicGainFactor(800), 1024);
    EXPECT_EQ(demosaicGainFactor(1), 1);    // 1.28
    EXPECT_EQ(demosaicGainFactor(55), 70);  // 70.4
    EXPECT_EQ(demosaicGainFactor(0), 0);
    EXPECT_EQ(demosaicGainFactor(-5), 0);  // out of range: clamped
    EXPECT_EQ(demosaicGainFactor(5000), 1024);
}

TEST_P(Demosaic, SixteenBitOutputNeverExceedsTenBits) {
    DemosaicRun run;
    const RawFrame frame = randomFrame(64, 48, 0xFFFF, 5);
    // Both gains at 800 (factor 1024) on full 16-bit input push blue and red far past 10 bits, so
    // only the clamp keeps them at or below 1023.
    demosaicInto(routines(), run, frame, 16, 64, DemosaicParams{3, 800, 100, 800});
    for (int32_t r = 0; r < 48; ++r) {
        for (int32_t x = 0; x < 64; ++x) {
            for (uint32_t v : outputPixel(run.out, 2, r, x)) {
                ASSERT_LE(v, 1023u) << "row " << r << ", column " << x;
            }
        }
    }
}

// The routines take the source rectangle as the frame and write at the
// destination origin: a frame cut out of a larger raw image comes out the
// same as on its own, at a width the vectors reach too.
TEST_P(Demosaic, SourceRectangleIsTheFrame) {
    const RawFrame frame = randomFrame(41, 9, 0xFF, 77);
    ImageBuffer raw;
    ImageBuffer out;
    // The 41 x 9 frame is placed at column 3, row 4 of a larger raw image, surrounded by bytes
    // that the routines must not read.
    ASSERT_TRUE(raw.Create(50, 15, 8));
    ASSERT_TRUE(out.Create(46, 14, 24));
    for (int32_t r = 0; r < frame.height; ++r) {
        for (int32_t x = 0; x < frame.width; ++x) {
            raw.row(r + 4)[x + 3] = static_cast<uint8_t>(frame.at(r, x));
        }
    }
    const DemosaicParams params{1, 150, 100, 90};
    // Corners 3,4 and 44,13 span exactly the 41 x 9 frame.
    const PixelRect rect{3, 4, 44, 13};
    // The routines are called directly rather than through ApplyRoutine, interior first, each
    // returning 1.
    for (auto routine : {routines().interior8, routines().border8}) {
        ASSERT_EQ(routine(out.pixels(), raw.pixels(), rect, 2, 5, 3, 1, out.stride(), raw.stride(),
                          &params, nullptr),
                  1);
    }
    const std::vector<Bgr> expected = referenceDemosaic(frame, params, 255);
    for (int32_t r = 0; r < frame.height; ++r) {
        for (int32_t x = 0; x < frame.width; ++x) {
            // Results are read back 5 rows down and 2 columns across, the destination origin
            // passed as 2, 5.
            ASSERT_EQ(outputPixel(out, 1, r + 5, x + 2),
                      expected[static_cast<size_t>(r) * frame.width + x])
                << "row " << r << ", column " << x;
        }
    }
}

TEST_P(Demosaic, RefusesWhatItCannotDo) {
    ImageBuffer raw8;
    ImageBuffer raw16;
    ImageBuffer out24;
    ImageBuffer out8;
    ASSERT_TRUE(raw8.Create(8, 8, 8));
    ASSERT_TRUE(raw16.Create(8, 8, 16));
    ASSERT_TRUE(out24.Create(8, 8, 24));
    ASSERT_TRUE(out8.Create(8, 8, 8));
    const DemosaicParams params;
    std::memset(out8.pixels(), kSentinel, out8.byteSize());
    std::memset(out24.pixels(), kSentinel, out24.byteSize());
    const DemosaicRoutines& r = routines();
    // Each call differs from a valid one: null params, an 8-bit routine on 16-bit raw, a 16-bit
    // routine into 24 bits, an 8-bit destination, or the raw image as its own destination. Every
    // call must return 0.
    EXPECT_EQ(out24.ApplyRoutine(r.interior8, raw8, nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(out24.ApplyRoutine(r.border8, raw16, nullptr, 0, 0, &params, nullptr), 0);
    EXPECT_EQ(out24.ApplyRoutine(r.interior16, raw16, nullptr, 0, 0, &params, nullptr), 0);
    EXPECT_EQ(out8.ApplyRoutine(r.border8, raw8, nullptr, 0, 0, &params, nullptr), 0);
    EXPECT_EQ(raw8.ApplyRoutine(r.interior8, raw8, nullptr, 0, 0, &params, nullptr), 0);
    // A refused call must also leave every destination byte at the sentinel.
    for (size_t i = 0; i < out24.byteSize(); ++i) {
        ASSERT_EQ(out24.pixels()[i], kSentinel);
    }
    for (size_t i = 0; i < out8.byteSize(); ++i) {
        ASSERT_EQ(out8.pixels()[i], kSentinel);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Demosaic, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             // The variant name becomes the instance suffix, so a skipped table
                             // shows under its own name.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavrin::imaging
