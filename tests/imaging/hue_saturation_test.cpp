#include "imaging/hue_saturation.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "imaging/adjustment_reference.h"

namespace tavrin::imaging {
namespace {

using reference::Frame;

bool run(Frame& f, int hue, int saturation) {
    return f.bytesPerPixel >= 6 ? hueSaturation10(f.data(), f.stride, f.width, f.height,
                                                  f.bytesPerPixel, hue, saturation)
                                : hueSaturation8(f.data(), f.stride, f.width, f.height,
                                                 f.bytesPerPixel, hue, saturation);
}

struct Setting {
    int hue;
    int saturation;
};

// Hue values around every sector step of the shift and both ends of the ranges.
const Setting kSettings[] = {
    {0, 1},    {0, -255}, {0, 255},   {1, 0},       {42, 0},   {43, 0},     {85, 60},
    {86, -60}, {128, 0},  {170, 200}, {171, 0},     {213, 0},  {255, -100}, {256, 0},
    {-1, 0},   {-97, 33}, {360, 255}, {-360, -255}, {300, 17}, {-200, -1},
};

TEST(HueSaturation, MatchesPackedReferenceOnRandomFrames) {
    std::mt19937 rng(2024);
    for (int bpp : {3, 4, 6, 8}) {
        for (const Setting s : kSettings) {
            Frame frame = reference::randomFrame(37, 5, bpp, rng);
            Frame expected = frame;
            reference::hueSaturation(expected, s.hue, s.saturation);
            ASSERT_TRUE(run(frame, s.hue, s.saturation));
            for (size_t i = 0; i < frame.bytes.size(); ++i) {
                ASSERT_EQ(frame.bytes[i], expected.bytes[i])
                    << "bpp " << bpp << " hue " << s.hue << " saturation " << s.saturation
                    << " row " << i / frame.stride << " byte " << i % frame.stride;
            }
        }
    }
}

TEST(HueSaturation, FollowingTableIsTheSameAsATablePass) {
    std::mt19937 rng(77);
    std::vector<int> table8(256);
    std::vector<int> table10(1024);
    for (int v = 0; v < 256; ++v) {
        table8[v] = 255 - v;
    }
    for (int v = 0; v < 1024; ++v) {
        table10[v] = (v * 7) % 1024;
    }
    std::array<uint8_t, 256> packed8;
    std::array<uint16_t, 1024> packed10;
    std::copy(table8.begin(), table8.end(), packed8.begin());
    std::copy(table10.begin(), table10.end(), packed10.begin());
    for (int bpp : {3, 4, 6, 8}) {
        Frame frame = reference::randomFrame(150, 3, bpp, rng);
        Frame expected = frame;
        reference::hueSaturation(expected, 60, -30);
        reference::applyTable(expected, bpp >= 6 ? table10 : table8);
        ASSERT_TRUE(
            bpp >= 6
                ? hueSaturation10(frame.data(), frame.stride, 150, 3, bpp, 60, -30, packed10.data())
                : hueSaturation8(frame.data(), frame.stride, 150, 3, bpp, 60, -30, packed8.data()));
        EXPECT_EQ(frame.bytes, expected.bytes) << bpp;
    }
}

TEST(HueSaturation, MatchesReferenceOnEveryColourOfACube) {
    // Every colour of a 64-level cube (channel values 0, 4, ..., 252 and 255), so each branch of
    // the sector choice and each clamp of the chroma is met.
    std::vector<int> levels;
    for (int v = 0; v < 256; v += 4) {
        levels.push_back(v);
    }
    levels.push_back(255);
    const int n = static_cast<int>(levels.size());
    for (const Setting s : {Setting{23, 0}, Setting{-150, 255}, Setting{100, -200}}) {
        Frame frame(n * n, n, 3);
        for (int r = 0; r < n; ++r) {
            for (int x = 0; x < n * n; ++x) {
                uint8_t* p = frame.at(r, x);
                p[0] = static_cast<uint8_t>(levels[x % n]);
                p[1] = static_cast<uint8_t>(levels[x / n]);
                p[2] = static_cast<uint8_t>(levels[r]);
            }
        }
        Frame expected = frame;
        reference::hueSaturation(expected, s.hue, s.saturation);
        ASSERT_TRUE(run(frame, s.hue, s.saturation));
        ASSERT_EQ(frame.bytes, expected.bytes) << s.hue << " " << s.saturation;
    }
}

TEST(HueSaturation, GrayPixelsStayGray) {
    for (int bpp : {3, 4, 6, 8}) {
        const int maxValue = bpp >= 6 ? 1023 : 255;
        Frame frame(maxValue + 1, 1, bpp);
        for (int v = 0; v <= maxValue; ++v) {
            for (int c = 0; c < 3; ++c) {
                reference::setSample(frame, 0, v, c, v);
            }
        }
        const Frame gray = frame;
        for (const Setting s : kSettings) {
            frame = gray;
            ASSERT_TRUE(run(frame, s.hue, s.saturation));
            ASSERT_EQ(frame.bytes, gray.bytes) << bpp << " " << s.hue << " " << s.saturation;
        }
    }
}

TEST(HueSaturation, HueTurnsPureRedRoundTheHexagon) {
    // Without a hue shift pure red stays pure red; half a turn (hue 128) takes it to about cyan.
    Frame frame(1, 1, 3);
    frame.at(0, 0)[2] = 255;
    ASSERT_TRUE(run(frame, 0, 1));
    EXPECT_EQ(frame.at(0, 0)[0], 0);
    EXPECT_EQ(frame.at(0, 0)[1], 0);
    EXPECT_EQ(frame.at(0, 0)[2], 255);
    ASSERT_TRUE(run(frame, 128, 0));
    EXPECT_NEAR(frame.at(0, 0)[0], 255, 3);
    EXPECT_EQ(frame.at(0, 0)[1], 255);
    EXPECT_EQ(frame.at(0, 0)[2], 0);
}

TEST(HueSaturation, LowestSaturationLeavesAtMostOneStepOfChroma) {
    // Saturation -255 scales the chroma by 1/256 with rounding: at most one 8-bit step is left
    // (four 10-bit steps).
    std::mt19937 rng(5);
    for (int bpp : {3, 6}) {
        Frame frame = reference::randomFrame(64, 4, bpp, rng);
        ASSERT_TRUE(run(frame, 0, -255));
        for (int r = 0; r < 4; ++r) {
            for (int x = 0; x < 64; ++x) {
                const int b = reference::sample(frame, r, x, 0);
                const int g = reference::sample(frame, r, x, 1);
                const int red = reference::sample(frame, r, x, 2);
                ASSERT_LE(std::max({b, g, red}) - std::min({b, g, red}), bpp == 3 ? 1 : 4);
            }
        }
    }
}

TEST(HueSaturation, TenBitFormAgreesWithEightBitOnMultiplesOfFour) {
    // An 8-bit frame and the same frame with every channel times 4 in 10 bits: the 10-bit
    // result is four times the 8-bit one up to the 8-bit form's own rounding. That form rounds
    // the chroma and the sector fraction to 1/255 of the range and the spread to whole steps,
    // each worth up to half an 8-bit step (2 ten-bit steps), so no channel may differ by more
    // than three 8-bit steps and the differences must be small on average.
    std::mt19937 rng(99);
    for (const Setting s : kSettings) {
        Frame eight = reference::randomFrame(256, 4, 3, rng);
        Frame ten(256, 4, 6);
        for (int r = 0; r < 4; ++r) {
            for (int x = 0; x < 256; ++x) {
                for (int c = 0; c < 3; ++c) {
                    ten.setWord(r, x, c, static_cast<uint16_t>(4 * eight.at(r, x)[c]));
                }
            }
        }
        ASSERT_TRUE(run(eight, s.hue, s.saturation));
        ASSERT_TRUE(run(ten, s.hue, s.saturation));
        int worst = 0;
        long total = 0;
        for (int r = 0; r < 4; ++r) {
            for (int x = 0; x < 256; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(ten.word(r, x, c) - 4 * eight.at(r, x)[c]);
                    worst = std::max(worst, d);
                    total += d;
                }
            }
        }
        EXPECT_LE(worst, 12) << "hue " << s.hue << " saturation " << s.saturation;
        EXPECT_LT(total / (4.0 * 256 * 3), 2.0)
            << "hue " << s.hue << " saturation " << s.saturation;
    }
}

TEST(HueSaturation, WordsAboveTenBitsAreTakenAsTheTop) {
    Frame frame(2, 1, 6);
    for (int c = 0; c < 3; ++c) {
        frame.setWord(0, 0, c, 0xFFFF);
        frame.setWord(0, 1, c, 1023);
    }
    ASSERT_TRUE(run(frame, 77, 100));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(frame.word(0, 0, c), 1023);
        EXPECT_EQ(frame.word(0, 1, c), 1023);
    }
}

TEST(HueSaturation, RefusesBadArguments) {
    uint8_t pixels[48] = {};
    EXPECT_FALSE(hueSaturation8(nullptr, 12, 4, 4, 3, 10, 0));
    EXPECT_FALSE(hueSaturation8(pixels, 12, 4, 4, 1, 10, 0));
    EXPECT_FALSE(hueSaturation8(pixels, 11, 4, 4, 3, 10, 0));
    EXPECT_FALSE(hueSaturation10(pixels, 12, 2, 2, 4, 10, 0));
    EXPECT_FALSE(hueSaturation10(pixels, 12, 0, 2, 6, 10, 0));
}

TEST(HueSaturation, ConcurrentFramesWithDifferentSettingsDoNotInterfere) {
    // Two pipelines with different saturations at once: each result equals its own reference.
    std::mt19937 rng(1);
    const Frame source = reference::randomFrame(120, 40, 3, rng);
    Frame expectedA = source;
    Frame expectedB = source;
    reference::hueSaturation(expectedA, 30, 200);
    reference::hueSaturation(expectedB, -60, -150);
    bool allA = true;
    bool allB = true;
    auto worker = [&source](int hue, int saturation, const Frame& expected, bool& all) {
        for (int i = 0; i < 20; ++i) {
            Frame f = source;
            run(f, hue, saturation);
            all = all && f.bytes == expected.bytes;
        }
    };
    std::thread a(worker, 30, 200, std::cref(expectedA), std::ref(allA));
    std::thread b(worker, -60, -150, std::cref(expectedB), std::ref(allB));
    a.join();
    b.join();
    EXPECT_TRUE(allA);
    EXPECT_TRUE(allB);
}

}  // namespace
}  // namespace tavrin::imaging
