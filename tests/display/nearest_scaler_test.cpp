// The nearest-neighbour scaler of the preview: bit-exact with the plain
// per-pixel formula, single-precision ratios, row reversal, and reads that
// stay inside the source.
#include "display/nearest_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scaling_reference.h"

namespace tavrin::display {
namespace {

using imaging::PixelRect;
using imaging::ScaledPixelRoutine;

// Pixels in plain memory; rows stride bytes apart.
struct Plane {
    int32_t width;
    int32_t height;
    int bytes;
    uint32_t stride;
    std::vector<uint8_t> memory;

    Plane(int32_t w, int32_t h, int b, uint32_t padding = 0)
        : width(w),
          height(h),
          bytes(b),
          stride(static_cast<uint32_t>(w * b) + padding),
          memory(static_cast<size_t>(stride) * h) {}
    uint8_t* at(int32_t row, int32_t column) {
        return memory.data() + static_cast<size_t>(row) * stride + column * bytes;
    }
};

// Plane of random bytes, padding included.
Plane randomPlane(int32_t w, int32_t h, int bytes, uint32_t padding, std::mt19937& random) {
    Plane plane(w, h, bytes, padding);
    for (uint8_t& b : plane.memory) {
        b = static_cast<uint8_t>(random());
    }
    return plane;
}

int runScaler(Plane& dst, Plane& src, const void* tables) {
    const PixelRect dstRect{0, 0, dst.width, dst.height};
    const PixelRect srcRect{0, 0, src.width, src.height};
    const ScaledPixelRoutine routine = dst.bytes == 1 ? &scaleNearest8 : &scaleNearest24;
    return routine(dst.memory.data(), src.memory.data(), dstRect, srcRect, dst.width, dst.height,
                   src.width, src.height, static_cast<uint16_t>(dst.bytes),
                   static_cast<uint16_t>(src.bytes), dst.stride, src.stride, tables, nullptr);
}

// First destination pixel that differs from the reference, as "row,column",
// or an empty string.
std::string firstDifference(Plane& dst, Plane& src) {
    for (int32_t i = 0; i < dst.height; ++i) {
        const int32_t sy = reference::sourceRow(i, src.height, dst.height);
        for (int32_t j = 0; j < dst.width; ++j) {
            const int32_t sx = reference::sourceIndex(j, src.width, dst.width);
            if (std::memcmp(dst.at(i, j), src.at(sy, sx), static_cast<size_t>(dst.bytes)) != 0) {
                return std::to_string(i) + "," + std::to_string(j);
            }
        }
    }
    return "";
}

TEST(NearestScaler, MatchesThePlainFormulaOnRandomFrames) {
    struct Sizes {
        int32_t sw, sh, dw, dh;
    };
    const Sizes cases[] = {
        {656, 494, 328, 247},  // halves
        {656, 494, 656, 494},  // same size
        {64, 48, 100, 75},     // enlarged by a non-integer factor
        {10, 6, 6, 10},        // ratios whose single-precision rounding matters
        {656, 494, 641, 3},    // nearly as wide, very flat
        {5, 4, 13, 9},         // wider and taller than the source
        {1, 1, 7, 5},          // one source pixel everywhere
        {97, 31, 1, 1},        // everything into one pixel
    };
    std::mt19937 random(7);
    for (const Sizes& s : cases) {
        for (int bytes : {1, 3}) {
            Plane src = randomPlane(s.sw, s.sh, bytes, 3, random);
            Plane dst(s.dw, s.dh, bytes, 2);
            NearestScaleTables tables;
            tables.prepare(s.dw, s.dh, s.sw, s.sh);
            for (const void* given :
                 {static_cast<const void*>(&tables), static_cast<const void*>(nullptr)}) {
                std::fill(dst.memory.begin(), dst.memory.end(), 0);
                ASSERT_EQ(runScaler(dst, src, given), 1);
                EXPECT_EQ(firstDifference(dst, src), "")
                    << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh << " bytes " << bytes
                    << (given != nullptr ? " with tables" : " without tables");
            }
        }
    }
}

TEST(NearestScaler, TablesOfAnotherSizeAreNotUsed) {
    std::mt19937 random(3);
    Plane src = randomPlane(40, 30, 3, 0, random);
    Plane dst(17, 11, 3);
    NearestScaleTables stale;
    stale.prepare(20, 15, 40, 30);
    ASSERT_EQ(runScaler(dst, src, &stale), 1);
    EXPECT_EQ(firstDifference(dst, src), "");
}

TEST(NearestScaler, IndicesFollowSinglePrecisionRatios) {
    struct Case {
        int32_t sourceSize, destinationSize, i, expected;
    };
    const Case cases[] = {
        {10, 6, 3, 4},  // 10/6 rounds down in single precision: 3 x 1.6666666 < 5
        {494, 247, 246, 492}, {656, 328, 327, 654}, {3, 7, 6, 2},  // enlarging: 6 x 3/7 = 2.57
        {5, 13, 12, 4},  // the last column of a wider window reads the last source column
        {4, 4, 3, 3},
    };
    for (const Case& c : cases) {
        const float ratio = scaleRatio(c.sourceSize, c.destinationSize);
        EXPECT_EQ(nearestSourceIndex(c.i, ratio, c.sourceSize), c.expected)
            << c.sourceSize << "/" << c.destinationSize << " at " << c.i;
    }
}

TEST(NearestScaler, ReversesRowsAndSamplesEverySecondPixelAtHalfSize) {
    // Source memory row r, column x holds (r * 10 + x) for a 6 x 4 frame.
    Plane src(6, 4, 1, 2);
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t x = 0; x < 6; ++x) {
            *src.at(r, x) = static_cast<uint8_t>(r * 10 + x);
        }
    }
    Plane dst(3, 2, 1);
    ASSERT_EQ(runScaler(dst, src, nullptr), 1);
    // Destination row 0 takes source row 3 - 0, row 1 takes source row 3 - 2.
    const uint8_t expected[2][3] = {{30, 32, 34}, {10, 12, 14}};
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            EXPECT_EQ(*dst.at(i, j), expected[i][j]) << i << "," << j;
        }
    }
}

TEST(NearestScaler, EnlargingReadsNothingBeyondTheSource) {
    // Rows without padding in memory of exactly the frame's size: a read past
    // the last column of the last row leaves the allocation.
    std::mt19937 random(11);
    for (int bytes : {1, 3}) {
        Plane src = randomPlane(5, 3, bytes, 0, random);
        Plane dst(23, 7, bytes);
        ASSERT_EQ(runScaler(dst, src, nullptr), 1);
        EXPECT_EQ(firstDifference(dst, src), "") << bytes;
        // The widest columns repeat the source's last column.
        EXPECT_EQ(std::memcmp(dst.at(0, 22), src.at(2, 4), static_cast<size_t>(bytes)), 0);
    }
}

TEST(NearestScaler, RefusesOtherPixelSizesWithoutWriting) {
    struct Case {
        ScaledPixelRoutine routine;
        uint16_t dstBytes, srcBytes;
    };
    const Case cases[] = {
        {&scaleNearest8, 3, 3},  {&scaleNearest8, 1, 3},  {&scaleNearest24, 1, 1},
        {&scaleNearest24, 3, 4}, {&scaleNearest24, 4, 4}, {&scaleNearest8, 2, 2},
    };
    std::vector<uint8_t> src(64 * 64, 9);
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(64 * 64, 0);
        const PixelRect rect{0, 0, 8, 8};
        EXPECT_EQ(c.routine(dst.data(), src.data(), rect, rect, 8, 8, 8, 8, c.dstBytes, c.srcBytes,
                            64, 64, nullptr, nullptr),
                  0);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0), static_cast<long>(dst.size()));
    }
}

}  // namespace
}  // namespace tavrin::display
