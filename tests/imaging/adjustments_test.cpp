/*
 * Checks the fast imaging routines (tone tables, table lookup, exact scaling, sharpening and gray
 * gains) against the plain versions in adjustment_reference.h, byte for byte. Random frames also
 * fill their row padding with random bytes, so any write outside the pixels shows up in
 * firstDifference. Tables are compared as int vectors over every parameter or a spread of them,
 * and worked values pin single entries. The sharpen routines read a source frame and write a
 * separate destination, optionally mapping the result through a table. The gray gains are checked
 * against a per-site reference defined here.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/adjustment_reference.h"
#include "imaging/gray_mode_routines.h"
#include "imaging/lookup_routines.h"
#include "imaging/sharpen_routines.h"
#include "imaging/tone_tables.h"

namespace tavrin::imaging {
namespace {

using reference::Frame;

// Copies any iterable table, such as ToneTable8 or ToneTable10, into a vector<int> so that it
// compares directly with the reference's vectors.
template <typename Table>
std::vector<int> asVector(const Table& table) {
    return std::vector<int>(table.begin(), table.end());
}

// Index of the first differing byte, or -1.
long firstDifference(const Frame& a, const Frame& b) {
    // Both frames must have the same size; the padding bytes are compared as well.
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        if (a.bytes[i] != b.bytes[i]) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// ---- Tone tables --------------------------------------------------------------------------

TEST(ToneTables, GammaMatchesLinearSearchForEveryParameter8Bit) {
    for (int g = 0; g <= 200; ++g) {
        ASSERT_EQ(asVector(gammaTable8(g)), reference::gammaTable(g, 255)) << "gamma " << g;
    }
}

TEST(ToneTables, GammaMatchesLinearSearch10Bit) {
    // Values on both sides of 100 test both exponent branches: g up to 100 gives g * 0.01, above
    // it 1 + (g - 100) * 0.1, so 200 gives 11 and 0 is clamped to 0.001.
    for (int g : {0, 1, 7, 33, 50, 99, 100, 101, 120, 150, 199, 200}) {
        ASSERT_EQ(asVector(gammaTable10(g)), reference::gammaTable(g, 1023)) << "gamma " << g;
    }
}

TEST(ToneTables, GammaWorkedValues) {
    // 255 * (64 / 255)^0.5 = 127.75: the smallest k with k - 1 <= 127.75 <= k + 1 is 127.
    EXPECT_EQ(gammaTable8(50)[64], 127);
    EXPECT_EQ(gammaTable8(50)[0], 0);
    // Exponent 1 does not give the identity (the search lands one below most values), which is
    // why the pipeline skips the stage at 100.
    const ToneTable8 unity = gammaTable8(100);
    // For entry 1, m = top + (0 - top) = 0 and the search starting at k = 2 takes 2 first, since
    // lg[1] <= 0 <= lg[3].
    EXPECT_EQ(unity[1], 2);
    EXPECT_EQ(unity[3], 2);
    for (int i = 8; i < 256; ++i) {
        ASSERT_EQ(unity[i], i - 1) << i;
    }
    // Out-of-range parameters are clamped, not extrapolated.
    EXPECT_EQ(gammaTable8(-5), gammaTable8(0));
    EXPECT_EQ(gammaTable8(500), gammaTable8(200));
}

// Contrast runs from -127 to 127, so the reference's divisor range / 2 - c stays above zero.
TEST(ToneTables, ContrastMatchesFormulaForEveryParameter) {
    for (int c = -127; c <= 127; ++c) {
        ASSERT_EQ(asVector(contrastTable8(c)), reference::contrastTable(c, 255)) << c;
        // 16-bit mosaic: scaled by 4; 48 and 64 bits: unscaled.
        ASSERT_EQ(asVector(contrastTable10(contrastValueFor10Bit(c, true))),
                  reference::contrastTable(4 * c, 1023))
            << c;
        ASSERT_EQ(asVector(contrastTable10(contrastValueFor10Bit(c, false))),
                  reference::contrastTable(c, 1023))
            << c;
    }
}

TEST(ToneTables, ContrastWorkedValues) {
    const ToneTable8 t = contrastTable8(64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(t[i], 0) << i;
    }
    for (int i = 192; i < 256; ++i) {
        EXPECT_EQ(t[i], 255) << i;
    }
    // At 64 the factor is 256 / (2 * (128 - 64)) = 2, so 128 maps to 2 * 64 = 128 and 191 to 2 *
    // 127 = 254.
    EXPECT_EQ(t[128], 128);
    EXPECT_EQ(t[64], 0);
    EXPECT_EQ(t[191], 254);
    // Negative contrast compresses towards the middle.
    const ToneTable8 n = contrastTable8(-127);
    // At -127 no entry is cut; the factor is 256 / 510, so 0 maps to 0.502 * 127 = 63.75,
    // truncated to 63, and 255 maps to 0.502 * 382 = 191.75, truncated to 191.
    EXPECT_EQ(n[0], 63);
    EXPECT_EQ(n[255], 191);
    // The parameter's ends stay finite (a value of 128 would divide by zero).
    EXPECT_EQ(contrastTable8(128), contrastTable8(127));
}

TEST(ToneTables, BrightnessMatchesFormulaAndEnds) {
    for (int b = -255; b <= 255; ++b) {
        ASSERT_EQ(asVector(brightnessTable8(b)), reference::brightnessTable(b, 255)) << b;
        ASSERT_EQ(asVector(brightnessTable10(b)), reference::brightnessTable(b, 1023)) << b;
    }
    // At -255 the factor is 1 - 255 / 255 = 0; at 255 it is 1 + 10 = 11, so in 10 bits 93 gives
    // exactly 1023 and 92 gives 1012.
    const ToneTable8 black = brightnessTable8(-255);
    const ToneTable8 bright = brightnessTable8(255);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(black[v], 0);
        EXPECT_EQ(bright[v], std::min(255, 11 * v)) << v;
    }
    EXPECT_EQ(brightnessTable10(255)[93], 1023);
    EXPECT_EQ(brightnessTable10(255)[92], 1012);
}

// ---- Table lookup -------------------------------------------------------------------------

TEST(LookupRoutines, MatchReferenceAndLeaveFourthChannelAndPadding) {
    // Byte frames (1, 3, 4) take the 8-bit table and word frames (2, 6, 8) the 10-bit one; the
    // fourth byte of 4-byte pixels and the random fourth word of 8-byte pixels must survive.
    std::mt19937 rng(7);
    const ToneTable8 t8 = gammaTable8(37);
    const ToneTable10 t10 = gammaTable10(163);
    for (int bpp : {1, 3, 4, 2, 6, 8}) {
        for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {33, 17}}) {
            Frame frame = reference::randomFrame(w, h, bpp, rng);
            Frame expected = frame;
            if (bpp % 2 == 1 || bpp == 4) {
                reference::applyTable(expected, asVector(t8));
                ASSERT_TRUE(applyLookup8(frame.data(), frame.stride, w, h, bpp, t8.data()));
            } else {
                reference::applyTable(expected, asVector(t10));
                ASSERT_TRUE(applyLookup10(frame.data(), frame.stride, w, h, bpp, t10.data()));
            }
            EXPECT_EQ(firstDifference(frame, expected), -1) << bpp << " " << w << "x" << h;
        }
    }
}

TEST(LookupRoutines, RefuseBadArguments) {
    // Each call must fail without writing: null pixels, null table, a stride below one 4-byte row,
    // a pixel size the routine does not take, or zero width. The buffer is 16 bytes by 4 rows and
    // must stay all zero.
    uint8_t pixels[64] = {};
    const ToneTable8 t8 = gammaTable8(50);
    const ToneTable10 t10 = gammaTable10(50);
    EXPECT_FALSE(applyLookup8(nullptr, 16, 4, 4, 1, t8.data()));
    EXPECT_FALSE(applyLookup8(pixels, 16, 4, 4, 1, nullptr));
    EXPECT_FALSE(applyLookup8(pixels, 3, 4, 4, 1, t8.data()));  // stride below a row
    EXPECT_FALSE(applyLookup8(pixels, 16, 4, 4, 2, t8.data()));
    EXPECT_FALSE(applyLookup8(pixels, 16, 0, 4, 1, t8.data()));
    EXPECT_FALSE(applyLookup10(pixels, 16, 2, 2, 3, t10.data()));
    for (uint8_t p : pixels) {
        ASSERT_EQ(p, 0);
    }
}

// Only entry 1023 is nonzero, so both words reading 7 shows that 0xFFFF is looked up as 1023 and
// not past the table.
TEST(LookupRoutines, WordsAboveTenBitsReadTheLastEntry) {
    uint16_t words[2] = {1023, 0xFFFF};
    ToneTable10 t{};
    t[1023] = 7;
    ASSERT_TRUE(applyLookup10(reinterpret_cast<uint8_t*>(words), 4, 2, 1, 2, t.data()));
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], 7);
}

// Each brightness table that exactScaleOf accepts must be reproduced by applyScale8 over every
// byte layout. More than 400 of the 511 must qualify, while gamma, negative contrast and a null
// table give none.
TEST(LookupRoutines, ExactScalingsReproduceTheirTables) {
    std::mt19937 rng(21);
    int scalings = 0;
    for (int b = -255; b <= 255; ++b) {
        const ToneTable8 table = brightnessTable8(b);
        const std::optional<ScaleTable8> scale = exactScaleOf(table.data());
        if (!scale) {
            continue;
        }
        ++scalings;
        for (int bpp : {1, 3, 4}) {
            Frame frame = reference::randomFrame(23, 3, bpp, rng);
            Frame expected = frame;
            reference::applyTable(expected, asVector(table));
            ASSERT_TRUE(applyScale8(frame.data(), frame.stride, 23, 3, bpp, *scale));
            ASSERT_EQ(firstDifference(frame, expected), -1) << "brightness " << b << " " << bpp;
        }
    }
    // Most brightness values are scalings (the rest stay lookups in the pipeline).
    EXPECT_GT(scalings, 400);
    EXPECT_FALSE(exactScaleOf(gammaTable8(50).data()).has_value());
    EXPECT_FALSE(exactScaleOf(contrastTable8(-20).data()).has_value());
    EXPECT_FALSE(exactScaleOf(nullptr).has_value());
}

// ---- Sharpening ---------------------------------------------------------------------------

struct SharpenCase {
    int bpp;
    int width;
    int height;
    int strength;
};

class SharpenTest : public testing::TestWithParam<SharpenCase> {};

TEST_P(SharpenTest, MatchesTwoPassReference) {
    const SharpenCase c = GetParam();
    // The seed comes from the case's sizes, so each case draws its own repeatable frame.
    std::mt19937 rng(c.width * 131 + c.height * 7 + c.bpp);
    // A 4-byte pixel holds bytes, so only 2, 6 and 8 take the 10-bit routine.
    const bool tenBit = c.bpp % 2 == 0 && c.bpp != 4;
    const int maxValue = tenBit ? 1023 : 255;
    Frame source = reference::randomFrame(c.width, c.height, c.bpp, rng);
    // The destination starts as a copy of the source because only rows and columns 2 to n - 3 are
    // written; the border keeps its source values, as in the reference.
    Frame frame = source;
    Frame expected = source;
    reference::sharpen(expected, c.strength, maxValue);
    const bool ok = tenBit ? sharpen10(source.data(), source.stride, frame.data(), frame.stride,
                                       c.width, c.height, c.bpp, c.strength)
                           : sharpen8(source.data(), source.stride, frame.data(), frame.stride,
                                      c.width, c.height, c.bpp, c.strength);
    ASSERT_TRUE(ok);
    const long diff = firstDifference(frame, expected);
    // Splits the byte offset into row and position within the row for the message.
    EXPECT_EQ(diff, -1) << "row " << diff / static_cast<long>(frame.stride) << " byte "
                        << diff % static_cast<long>(frame.stride);

    // With a table to follow: the same as a table pass afterwards, border included.
    Frame mapped = source;
    reference::applyTable(
        expected, tenBit ? asVector(brightnessTable10(-77)) : asVector(brightnessTable8(-77)));
    const ToneTable8 t8 = brightnessTable8(-77);
    const ToneTable10 t10 = brightnessTable10(-77);
    ASSERT_TRUE(tenBit ? sharpen10(source.data(), source.stride, mapped.data(), mapped.stride,
                                   c.width, c.height, c.bpp, c.strength, t10.data())
                       : sharpen8(source.data(), source.stride, mapped.data(), mapped.stride,
                                  c.width, c.height, c.bpp, c.strength, t8.data()));
    EXPECT_EQ(firstDifference(mapped, expected), -1);
}

// Frames 4 wide or 4 high have no interior, since the range 2 to n - 3 is empty.
INSTANTIATE_TEST_SUITE_P(Frames, SharpenTest,
                         testing::Values(
                             // Interior present; widths that end inside and across a column tile.
                             SharpenCase{1, 37, 9, 30}, SharpenCase{3, 41, 8, 17},
                             SharpenCase{4, 23, 11, 1}, SharpenCase{2, 29, 7, 30},
                             SharpenCase{6, 19, 6, 9}, SharpenCase{8, 21, 9, 25},
                             SharpenCase{3, 300, 6, 12}, SharpenCase{4, 520, 5, 30},
                             SharpenCase{1, 700, 5, 3}, SharpenCase{6, 260, 5, 30},
                             // No interior: nothing changes, nothing outside the frame is read.
                             SharpenCase{3, 4, 9, 30}, SharpenCase{1, 9, 4, 30},
                             SharpenCase{8, 1, 1, 30}, SharpenCase{3, 5, 5, 30}));

// Every 4 x 4 mean equals 200, so o - m is 0 and the correction d[maxValue] is 0. Word layouts set
// bpp / 2 channels, byte layouts bpp.
TEST(Sharpen, UniformFrameIsUnchanged) {
    for (int bpp : {1, 3, 4, 2, 6, 8}) {
        Frame frame(16, 12, bpp);
        for (int r = 0; r < 12; ++r) {
            for (int x = 0; x < 16; ++x) {
                for (int c = 0; c < bpp / (bpp % 2 == 0 && bpp != 4 ? 2 : 1); ++c) {
                    reference::setSample(frame, r, x, c, 200);
                }
            }
        }
        const Frame copy = frame;
        const bool ok =
            bpp % 2 == 0 && bpp != 4
                ? sharpen10(copy.data(), copy.stride, frame.data(), frame.stride, 16, 12, bpp, 30)
                : sharpen8(copy.data(), copy.stride, frame.data(), frame.stride, 16, 12, bpp, 30);
        ASSERT_TRUE(ok);
        EXPECT_EQ(firstDifference(frame, copy), -1) << bpp;
    }
}

// Channel 1 is set to 0xFFFF on every second row and every third column, and the result must equal
// the same frame with 1023 there. The interior checked is rows 2 to 6 and columns 2 to 9 of the 12
// x 9 frame.
TEST(Sharpen, WordsAboveTenBitsCountAsTheTop) {
    std::mt19937 rng(8);
    Frame source = reference::randomFrame(12, 9, 6, rng);
    Frame clamped = source;
    for (int r = 0; r < 9; r += 2) {
        for (int x = 0; x < 12; x += 3) {
            source.setWord(r, x, 1, 0xFFFF);
            clamped.setWord(r, x, 1, 1023);
        }
    }
    Frame out = source;
    Frame expected = clamped;
    ASSERT_TRUE(sharpen10(source.data(), source.stride, out.data(), out.stride, 12, 9, 6, 20));
    ASSERT_TRUE(
        sharpen10(clamped.data(), clamped.stride, expected.data(), expected.stride, 12, 9, 6, 20));
    for (int r = 2; r <= 6; ++r) {
        for (int x = 2; x <= 9; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(out.word(r, x, c), expected.word(r, x, c)) << r << " " << x;
            }
        }
    }

    // The table that follows maps such a word of the border as 1023, never
    // reading past its 1024 entries.
    std::vector<uint16_t> table(1024);
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint16_t>(1023 - i);
    }
    out = source;
    ASSERT_TRUE(sharpen10(source.data(), source.stride, out.data(), out.stride, 12, 9, 6, 20,
                          table.data()));
    // Pixels (0, 0) and (8, 9) lie in the border and hold 0xFFFF; the reversed table maps 1023 to
    // 0.
    EXPECT_EQ(out.word(0, 0, 1), 0);
    EXPECT_EQ(out.word(8, 9, 1), 0);
}

TEST(Sharpen, EdgeIsOvershotAndClamped) {
    // A vertical step between columns 5 and 6. At strength 30 each side of the edge moves away
    // from the 4 x 4 mean by three times its distance to it, clamped to the range.
    struct Step {
        int low, high, atLow, atHigh;
    };
    for (const Step step : {Step{100, 150, 64, 225}, Step{0, 255, 0, 255}}) {
        Frame frame(12, 8, 1);
        for (int r = 0; r < 8; ++r) {
            for (int x = 0; x < 12; ++x) {
                frame.at(r, x)[0] = static_cast<uint8_t>(x < 6 ? step.low : step.high);
            }
        }
        const Frame copy = frame;
        ASSERT_TRUE(sharpen8(copy.data(), copy.stride, frame.data(), frame.stride, 12, 8, 1, 30));
        // Column 5: mean of columns 3..6 = (3 low + 1 high) / 4; column 6: (2 low + 2 high) / 4.
        EXPECT_EQ(frame.at(4, 5)[0], step.atLow);
        EXPECT_EQ(frame.at(4, 6)[0], step.atHigh);
        EXPECT_EQ(frame.at(4, 3)[0], step.low);  // its box lies in the flat part
    }
}

// ---- Gray gains ---------------------------------------------------------------------------

Frame grayReference(const Frame& in, const GrayAdjustment& a) {
    Frame out = in;
    // Bit 0 of bayerMode shifts the row parity and bit 1 the column parity. Site (0,0) is green1,
    // (0,1) red, (1,0) blue and (1,1) green2; each value becomes (v * gain >> 7) + offset, clamped
    // to 0..255, so a gain of 128 is unity.
    const int gains[2][2] = {{a.gains.green1, a.gains.red}, {a.gains.blue, a.gains.green2}};
    const int offsets[2][2] = {{a.offsets.green1, a.offsets.red},
                               {a.offsets.blue, a.offsets.green2}};
    for (int r = 0; r < in.height; ++r) {
        for (int x = 0; x < in.width; ++x) {
            const int p = (r + (a.bayerMode & 1)) % 2;
            const int q = (x + ((a.bayerMode >> 1) & 1)) % 2;
            const int t = ((in.at(r, x)[0] * gains[p][q]) >> 7) + offsets[p][q];
            out.at(r, x)[0] = static_cast<uint8_t>(std::min(255, std::max(0, t)));
        }
    }
    return out;
}

TEST(GrayGains, MatchReferenceInEveryBayerMode) {
    std::mt19937 rng(11);
    for (int mode = 0; mode < 4; ++mode) {
        for (auto [w, h] : {std::pair{1, 1}, {7, 5}, {64, 9}}) {
            GrayAdjustment a;
            a.bayerMode = mode;
            // Sizes 1x1, 7x5 and 64x9 cover odd and even widths in all four modes.
            a.gains = {200, 128, 64, 255};   // Red, Green1, Green2, Blue
            a.offsets = {-30, 12, 0, -255};  // distinct per site, so a swapped site shows
            const Frame in = reference::randomFrame(w, h, 1, rng);
            Frame frame = in;
            ASSERT_TRUE(applyGrayGains(frame.data(), frame.stride, w, h, a));
            EXPECT_EQ(firstDifference(frame, grayReference(in, a)), -1) << mode;
        }
    }
}

TEST(GrayGains, UnityLeavesMosaicAndOffsetsClamp) {
    std::mt19937 rng(3);
    const Frame in = reference::randomFrame(17, 6, 1, rng);
    Frame frame = in;
    // The default adjustment must leave the mosaic unchanged. With default gains, offsets of -255
    // drive every pixel to 0, and gains and offsets of 255 drive every pixel to 255.
    ASSERT_TRUE(applyGrayGains(frame.data(), frame.stride, 17, 6, GrayAdjustment{}));
    EXPECT_EQ(firstDifference(frame, in), -1);

    GrayAdjustment dark;
    dark.offsets = {-255, -255, -255, -255};
    GrayAdjustment light;
    light.gains = {255, 255, 255, 255};
    light.offsets = {255, 255, 255, 255};
    Frame down = in;
    Frame up = in;
    ASSERT_TRUE(applyGrayGains(down.data(), down.stride, 17, 6, dark));
    ASSERT_TRUE(applyGrayGains(up.data(), up.stride, 17, 6, light));
    for (int r = 0; r < 6; ++r) {
        for (int x = 0; x < 17; ++x) {
            ASSERT_EQ(down.at(r, x)[0], 0);
            ASSERT_EQ(up.at(r, x)[0], 255);
        }
    }
}

TEST(GrayGains, MeasuredGainsAboveByteRangeAreHonoured) {
    // The automatic gray gain may store gains above 255; they act as stored.
    Frame frame(2, 1, 1);
    frame.at(0, 0)[0] = 10;  // Green1 in Bayer mode 0
    frame.at(0, 1)[0] = 10;  // Red
    GrayAdjustment a;
    a.bayerMode = 0;
    a.gains.red = 1280;
    ASSERT_TRUE(applyGrayGains(frame.data(), frame.stride, 2, 1, a));
    EXPECT_EQ(frame.at(0, 0)[0], 10);
    // 10 * 1280 >> 7 = 100 on the red site; green1 keeps its default gain and stays 10.
    EXPECT_EQ(frame.at(0, 1)[0], 100);
}

}  // namespace
}  // namespace tavrin::imaging
