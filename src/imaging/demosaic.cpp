#include "imaging/demosaic.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "imaging/cpu_features.h"
#include "imaging/pixel_access.h"
#include "imaging/vector_shuffle.h"

namespace tavrin::imaging {

// How the sums are formed. With (p, q) the mosaic phase of output pixel
// (r, x), call "same" the colour (not green) that row r carries and "cross"
// the one that rows r - 1 and r + 1 carry: blue and red for p = 0, red and
// blue for p = 1. On a colour site (p != q):
//
//   same  = 9 N(0,0)   + 3 N(0,-2)  + 3 N(-2,0)  + N(-2,-2)
//   cross = 9 N(-1,-1) + 3 N(+1,-1) + 3 N(-1,+1) + N(+1,+1)
//   green = (N(0,-1) + N(-1,0)) >> 1
//
// and on a green site (p = q):
//
//   same  = 9 N(0,-1)  + 3 N(0,+1)  + 3 N(-2,-1) + N(-2,+1)
//   cross = 9 N(-1,0)  + 3 N(-1,-2) + 3 N(+1,0)  + N(+1,-2)
//   green = (N(-1,-1) + N(0,0)) >> 1
//
// The weights factor into a horizontal and a vertical 3:1 interpolation. For
// a raw row, h(x) = 3 N(x) + N(x - 2) where x is a colour site of that row,
// and 3 N(x - 1) + N(x + 1) where it is green. Then
//
//   same(r, x) = 3 h_r(x) + h_{r-2}(x),   cross(r, x) = 3 h_{r-1}(x) + h_{r+1}(x)
//
// so every raw row is interpolated once, horizontally, and each output row
// combines four such rows. The interior pass interpolates raw row r + 1 in
// the same sweep over the columns that computes output row r, a vector of
// columns at a time, and keeps the last four interpolated rows:
//
//   - h: the raw samples around each 16-byte lane of columns are shuffled
//     into the two samples each column's h takes (colour and far), so the
//     choice between colour and green site is made by the shuffle, once per
//     row; green likewise;
//   - the sums, the gains and the green means are plain element arithmetic;
//   - the pixels: words of blue and green and words of red are interleaved
//     and shuffled into packed pixels inside each lane, and stored.
//
// The same source is compiled twice: for the build's baseline (16-byte
// vectors) and for AVX2 (32-byte vectors, the shuffles inside each 16-byte
// lane as before). Only the width changes; the arithmetic is exact integer
// arithmetic, so both write the same bytes. The AVX2 variant runs wherever
// the processor and the operating system allow it, chosen once when the
// library is loaded. A 64-byte AVX-512 variant of the same source ran slower
// than AVX2 where it was measured (its shuffles all wait for one execution
// port), so there is none.

int32_t demosaicGainFactor(int32_t percent) {
    const int32_t clamped = std::clamp(percent, 0, 800);
    return static_cast<int32_t>(clamped * 1.28);
}

namespace {

// Everything a variant runs is inlined into it, so that its loops are
// vectorised for the variant's instruction set.
#define TAVRIN_KERNEL [[gnu::always_inline]] inline
#define TAVRIN_LAMBDA __attribute__((always_inline))

// One call's frame and parameters. Output pixel (r, x) goes to row dstY + r,
// column dstX + x of the destination.
struct Job {
    const uint8_t* src = nullptr;
    uint32_t srcStride = 0;
    int32_t srcLeft = 0;
    int32_t srcTop = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* dst = nullptr;
    uint32_t dstStride = 0;
    int32_t dstX = 0;
    int32_t dstY = 0;
    uint16_t dstBytesPerPixel = 0;
    int32_t rowPhase = 0;
    int32_t columnPhase = 0;
    uint32_t gainRed = 0;
    uint32_t gainBlue = 0;

    const uint8_t* rawRow(int32_t r, int sampleBytes) const {
        return src + static_cast<size_t>(srcTop + r) * srcStride +
               static_cast<size_t>(srcLeft) * sampleBytes;
    }
    uint8_t* outRow(int32_t r) const {
        return dst + static_cast<size_t>(dstY + r) * dstStride +
               static_cast<size_t>(dstX) * dstBytesPerPixel;
    }
    // Row r carries blue (and rows r - 1, r + 1 red) when its phase is 0.
    bool blueRow(int32_t r) const { return ((r + rowPhase) & 1) == 0; }
    // The colour samples of row r are in its even columns.
    bool colourEven(int32_t r) const { return ((r + rowPhase) & 1) != (columnPhase & 1); }
};

// Sample depth: 8-bit bytes or 16-bit words with 10 significant bits. Sum
// holds a sample, an interpolation and a weighted sum of 16; its width is
// also that of two samples side by side.
struct Bits8 {
    using Sample = uint8_t;
    using Sum = uint16_t;    // a weighted sum is at most 16 x 255 = 4080
    using Pixel = uint32_t;  // a pixel of four samples
    static constexpr int kSampleBytes = 1;
    static constexpr uint32_t kMax = 255;
    static uint32_t load(const uint8_t* row, int32_t x) { return row[x]; }
    static void store(uint8_t* p, int channel, uint32_t v) { p[channel] = static_cast<uint8_t>(v); }
    // min(255, (s x gain) >> 11) for s <= 4080 and gain <= 1024 is the high
    // half of the 16-bit product s x 32 gain: one multiply of 16-bit lanes.
    static Sum gainOperand(uint32_t gain) { return static_cast<Sum>(32 * gain); }
    static Sum scale(Sum sum, Sum gain32) {
        const auto v = static_cast<Sum>((uint32_t{sum} * gain32) >> 16);
        return v > kMax ? static_cast<Sum>(kMax) : v;
    }
    static Sum clampGreen(Sum green) { return green; }
};

struct Bits16 {
    using Sample = uint16_t;
    using Sum = uint32_t;  // exact for any 16-bit input
    using Pixel = uint64_t;
    static constexpr int kSampleBytes = 2;
    static constexpr uint32_t kMax = 1023;
    static uint32_t load(const uint8_t* row, int32_t x) { return detail::loadWord(row + 2 * x); }
    static void store(uint8_t* p, int channel, uint32_t v) {
        detail::storeWord(p + 2 * channel, static_cast<uint16_t>(v));
    }
    static Sum gainOperand(uint32_t gain) { return gain; }
    static Sum scale(Sum sum, Sum gain) { return std::min(kMax, (sum * gain) >> 11); }
    static Sum clampGreen(Sum green) { return std::min(kMax, green); }
};

bool readJob(Job& job, uint8_t* dst, const uint8_t* src, const PixelRect& rect, int32_t x,
             int32_t y, uint16_t dstBpp, uint16_t srcBpp, uint32_t dstStride, uint32_t srcStride,
             const void* user1, int sampleBytes) {
    const auto* params = static_cast<const DemosaicParams*>(user1);
    const bool depthsFit =
        srcBpp == sampleBytes && (dstBpp == 3 * sampleBytes || dstBpp == 4 * sampleBytes);
    if (params == nullptr || dst == nullptr || src == nullptr || dst == src || !depthsFit ||
        rect.width() <= 0 || rect.height() <= 0) {
        return false;
    }
    job.src = src;
    job.srcStride = srcStride;
    job.srcLeft = rect.left;
    job.srcTop = rect.top;
    job.width = rect.width();
    job.height = rect.height();
    job.dst = dst;
    job.dstStride = dstStride;
    job.dstX = x;
    job.dstY = y;
    job.dstBytesPerPixel = dstBpp;
    job.rowPhase = params->bayerMode & 1;
    job.columnPhase = (params->bayerMode >> 1) & 1;
    job.gainRed = static_cast<uint32_t>(demosaicGainFactor(params->redGain));
    job.gainBlue = static_cast<uint32_t>(demosaicGainFactor(params->blueGain));
    return true;
}

// Index of a neighbour row or column i of a frame of n. Outside the frame it
// is taken four further in, which keeps its colour. Frames under 5 can still
// be outside after that; they take the nearest index of the same parity (or
// index 0 in a frame of 1), so nothing is ever read outside the frame.
int32_t borderIndex(int32_t i, int32_t n) {
    if (i < 0) {
        i += 4;
    } else if (i > n - 1) {
        i -= 4;
    }
    if (i >= 0 && i < n) {
        return i;
    }
    int32_t j = std::clamp(i, 0, n - 1);
    if (((j - i) & 1) != 0) {
        j += j == 0 ? 1 : -1;
    }
    return j >= 0 && j < n ? j : 0;
}

template <typename Depth>
void writePixel(const Job& job, uint8_t* out, uint32_t blueSum, uint32_t green, uint32_t redSum) {
    Depth::store(out, 0, std::min(Depth::kMax, (blueSum * job.gainBlue) >> 11));
    Depth::store(out, 1, std::min(Depth::kMax, green));
    Depth::store(out, 2, std::min(Depth::kMax, (redSum * job.gainRed) >> 11));
}

// One output pixel from the raw rows r - 2 .. r + 1 and the raw columns
// x - 2 .. x + 1, given as already substituted indices.
template <typename Depth>
void checkedPixel(const Job& job, int32_t r, int32_t x, const uint8_t* const rows[4],
                  const int32_t columns[4]) {
    const auto n = [&](int32_t dr, int32_t dc) {
        return Depth::load(rows[dr + 2], columns[dc + 2]);
    };
    const int32_t p = (r + job.rowPhase) & 1;
    const int32_t q = (x + job.columnPhase) & 1;
    uint32_t same;
    uint32_t cross;
    uint32_t green;
    if (p != q) {
        same = 9 * n(0, 0) + 3 * n(0, -2) + 3 * n(-2, 0) + n(-2, -2);
        cross = 9 * n(-1, -1) + 3 * n(1, -1) + 3 * n(-1, 1) + n(1, 1);
        green = (n(0, -1) + n(-1, 0)) >> 1;
    } else {
        same = 9 * n(0, -1) + 3 * n(0, 1) + 3 * n(-2, -1) + n(-2, 1);
        cross = 9 * n(-1, 0) + 3 * n(-1, -2) + 3 * n(1, 0) + n(1, -2);
        green = (n(-1, -1) + n(0, 0)) >> 1;
    }
    uint8_t* out = job.outRow(r) + static_cast<size_t>(x) * job.dstBytesPerPixel;
    if (p == 0) {
        writePixel<Depth>(job, out, same, green, cross);
    } else {
        writePixel<Depth>(job, out, cross, green, same);
    }
}

// Pixels r, firstColumn .. lastColumn (clipped to the frame) with every
// neighbour index substituted.
template <typename Depth>
void checkedRange(const Job& job, int32_t r, int32_t firstColumn, int32_t lastColumn) {
    const uint8_t* rows[4];
    for (int32_t d = -2; d <= 1; ++d) {
        rows[d + 2] = job.rawRow(borderIndex(r + d, job.height), Depth::kSampleBytes);
    }
    for (int32_t x = std::max(firstColumn, 0); x <= std::min(lastColumn, job.width - 1); ++x) {
        int32_t columns[4];
        for (int32_t d = -2; d <= 1; ++d) {
            columns[d + 2] = borderIndex(x + d, job.width);
        }
        checkedPixel<Depth>(job, r, x, rows, columns);
    }
}

// ---- Vectors ---------------------------------------------------------------------------------

// Vectors of the compiler's vector extension: the same operators at every
// width. Data only moves inside 16-byte lanes, which either width does in
// one instruction, except where whole lanes change places.
template <typename Element, int kBytes>
struct VectorOf;
#define TAVRIN_VECTOR_OF(Element, kBytes)                          \
    template <>                                                    \
    struct VectorOf<Element, kBytes> {                             \
        using Type = Element __attribute__((vector_size(kBytes))); \
    };
TAVRIN_VECTOR_OF(uint8_t, 16)
TAVRIN_VECTOR_OF(uint8_t, 32)
TAVRIN_VECTOR_OF(uint16_t, 16)
TAVRIN_VECTOR_OF(uint16_t, 32)
TAVRIN_VECTOR_OF(uint32_t, 16)
TAVRIN_VECTOR_OF(uint32_t, 32)
TAVRIN_VECTOR_OF(uint64_t, 16)
TAVRIN_VECTOR_OF(uint64_t, 32)
#undef TAVRIN_VECTOR_OF

// An element order, the same in every 16-byte lane: entry i of lane l is
// element l x (elements per lane) + pick(i) of the first vector, or of the
// second for pick(i) >= elements per lane.
template <typename Element, int kBytes>
struct LaneOrder {
    static constexpr int kPerLane = 16 / static_cast<int>(sizeof(Element));
    static constexpr int kCount = kBytes / static_cast<int>(sizeof(Element));
    std::array<Element, kCount> entries{};

    template <typename Pick>
    constexpr explicit LaneOrder(Pick pick) {
        for (int i = 0; i < kCount; ++i) {
            const int lane = i / kPerLane;
            const int picked = pick(i % kPerLane);
            const int second = picked >= kPerLane ? kCount - kPerLane : 0;
            entries[i] = static_cast<Element>(lane * kPerLane + picked + second);
        }
    }
};

template <typename Vector, typename Element, size_t kCount>
TAVRIN_KERNEL void loadOrder(Vector& v, const std::array<Element, kCount>& entries) {
    static_assert(sizeof(Vector) == sizeof(entries));
    std::memcpy(&v, entries.data(), sizeof v);
}

// Fills the 16-byte lanes of v from the 16 bytes at p, p + step, p + 2 step...
template <int kBytes>
TAVRIN_KERNEL void loadLanes(typename VectorOf<uint8_t, kBytes>::Type& v, const uint8_t* p,
                             size_t step) {
    if constexpr (kBytes == 16) {
        std::memcpy(&v, p, 16);
    } else {
        typename VectorOf<uint8_t, kBytes / 2>::Type low;
        typename VectorOf<uint8_t, kBytes / 2>::Type high;
        loadLanes<kBytes / 2>(low, p, step);
        loadLanes<kBytes / 2>(high, p + step * (kBytes / 32), step);
        [&]<size_t... kIndex>(std::index_sequence<kIndex...>) TAVRIN_LAMBDA {
            v = __builtin_shufflevector(low, high, static_cast<int>(kIndex)...);
        }
        (std::make_index_sequence<kBytes>());
    }
}

// Lane kLane (16 bytes) of v.
template <int kLane, typename Bytes>
TAVRIN_KERNEL void extractLane(typename VectorOf<uint8_t, 16>::Type& lane, const Bytes& v) {
    [&]<int... kIndex>(std::integer_sequence<int, kIndex...>) TAVRIN_LAMBDA {
        lane = __builtin_shufflevector(v, v, (16 * kLane + kIndex)...);
    }
    (std::make_integer_sequence<int, 16>());
}

// min(kMax, (v x gain) >> 11) in every element. For 8-bit samples gain is
// 32 times the factor and the product's high half is taken: written as a
// loop over the elements, which the compiler turns into one multiply.
template <typename Depth, typename Sums>
TAVRIN_KERNEL void scale(Sums& v, const Sums& gain) {
    using Sum = typename Depth::Sum;
    constexpr Sum kMax = Depth::kMax;
    if constexpr (std::is_same_v<Sum, uint16_t>) {
        constexpr size_t kCount = sizeof(Sums) / sizeof(Sum);
        Sum elements[kCount];
        Sum gains[kCount];
        std::memcpy(elements, &v, sizeof v);
        std::memcpy(gains, &gain, sizeof gain);
        for (size_t i = 0; i < kCount; ++i) {
            elements[i] = static_cast<Sum>((uint32_t{elements[i]} * gains[i]) >> 16);
        }
        std::memcpy(&v, elements, sizeof v);
    } else {
        v = (v * gain) >> 11;
    }
    v = v > kMax ? kMax : v;
}

// ---- Interpolated rows ---------------------------------------------------------------------

// One raw row, interpolated for the columns of a pass: element i is column
// first + i.
template <typename Depth>
struct InterpolatedRow {
    using Sum = typename Depth::Sum;
    Sum* nearSums;  // 3 h(x)
    Sum* farSums;   // h(x)
    // The green sample of the 2 x 2 block whose lower-right sample is x, in
    // this row: N(x - 1) where x is a colour site, N(x) where it is green.
    Sum* greens;
};

// Work rows, kept per thread so that a frame allocates nothing once the
// first frame of its width has been done.
template <typename Depth>
struct Workspace {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    static constexpr int kSlots = 4;
    static constexpr size_t kSlack = 64;
    std::vector<Sum> sums;
    std::vector<Sample> samples;
    std::vector<uint32_t> columnSums;
    InterpolatedRow<Depth> slots[kSlots];
    Sample* padded = nullptr;  // raw columns -2 .. w + 1 (the outer ones substituted) and slack

    void prepare(int32_t width) {
        const size_t columns = static_cast<size_t>(width) + kSlack;
        sums.resize(3 * kSlots * columns);
        samples.resize(columns + kSlack);
        Sum* next = sums.data();
        for (InterpolatedRow<Depth>& slot : slots) {
            slot.nearSums = next;
            slot.farSums = next + columns;
            slot.greens = next + 2 * columns;
            next += 3 * columns;
        }
        padded = samples.data();
    }
};

template <typename Depth>
Workspace<Depth>& workspace() {
    thread_local Workspace<Depth> work;
    return work;
}

// Row r of the raw image with the columns -2, -1, w and w + 1 substituted,
// as padded[0 .. w + 3].
template <typename Depth>
void padRow(const Job& job, int32_t r, typename Depth::Sample* padded) {
    using Sample = typename Depth::Sample;
    const int32_t w = job.width;
    const uint8_t* raw = job.rawRow(r, Depth::kSampleBytes);
    std::memcpy(padded + 2, raw, static_cast<size_t>(w) * sizeof(Sample));
    for (const int32_t column : {-2, -1, w, w + 1}) {
        padded[column + 2] = static_cast<Sample>(Depth::load(raw, borderIndex(column, w)));
    }
}

// Columns first .. last (first even), a vector of kCount at a time: at
// first, first + kCount, ..., and a last vector that ends at last or, so
// that every vector starts on an even column, one short of it (overlapping
// the vector before). Returns the column after the last one done: last + 1,
// or last when one is left over; first when the columns are fewer than
// kCount and nothing was done.
//
// body(i, exactEnd) does the vector at column first + i; exactEnd is set
// for the vectors that must not write past their last pixel, which no later
// vector would cover: those within two pixels of the end.
template <size_t kCount, typename Body>
TAVRIN_KERNEL int32_t forEachVector(int32_t first, int32_t last, Body body) {
    static_assert(kCount % 2 == 0);
    const auto n = static_cast<size_t>(last - first + 1);
    if (last < first || n < kCount) {
        return first;
    }
    size_t i = 0;
    for (; i + kCount + 2 <= n; i += kCount) {
        body(i, false);
    }
    for (; i + kCount <= n; i += kCount) {
        body(i, true);
    }
    if (i < n) {
        i = (n - kCount) & ~size_t{1};
        body(i, true);
        i += kCount;
    }
    return first + static_cast<int32_t>(i);
}

// Where each column's interpolation takes its samples. Element j of a lane
// is column x = x0 + j (x0 even), its two samples side by side: colour =
// N(x) and far = N(x - 2) on a colour site, colour = N(x - 1) and far =
// N(x + 1) on a green one, so that h = 3 colour + far; green is the block's
// green of this row. The lane's samples start at column x0 - 2.
template <typename Depth, int kBytes, int kOdd>
struct WindowOrders {
    static constexpr int kSampleBytes = Depth::kSampleBytes;
    std::array<uint8_t, kBytes> pairs{};
    std::array<uint8_t, kBytes> greens{};  // the green in the low half, the rest ignored

    constexpr WindowOrders() {
        for (int i = 0; i < kBytes; ++i) {
            const int lane = i / 16;
            const int at = i % 16;
            const int j = at / (2 * kSampleBytes);
            const bool high = at % (2 * kSampleBytes) >= kSampleBytes;
            const int byte = at % kSampleBytes;
            const bool colourSite = (j & 1) == kOdd;
            const int colour = colourSite ? j : j - 1;
            const int far = colourSite ? j - 2 : j + 1;
            const int green = colourSite ? j - 1 : j;
            const auto windowByte = [&](int column) {
                return static_cast<uint8_t>(16 * lane + (column + 2) * kSampleBytes + byte);
            };
            pairs[i] = windowByte(high ? far : colour);
            greens[i] = windowByte(green);
        }
    }
};

// h, 3 h and the green of one vector of columns of a raw row whose colour
// sites are in its even (kOdd 0) or odd columns. samples points at the
// column two before the first: one shuffle of the samples around each lane's
// columns gives the two samples of every column's h, another its green.
template <typename Depth, int kBytes, int kOdd, typename Sums>
TAVRIN_KERNEL void interpolateVector(const uint8_t* samples, Sums& h, Sums& h3, Sums& greens) {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    using Bytes = typename VectorOf<uint8_t, kBytes>::Type;
    constexpr unsigned kBits = 8 * sizeof(Sample);
    constexpr Sum kLow = static_cast<Sample>(~0u);
    static constexpr WindowOrders<Depth, kBytes, kOdd> kOrders;
    Bytes pairOrder;
    Bytes greenOrder;
    loadOrder(pairOrder, kOrders.pairs);
    loadOrder(greenOrder, kOrders.greens);
    Bytes window;
    loadLanes<kBytes>(window, samples, 16 / sizeof(Sum) * sizeof(Sample));
    const Bytes pairBytes = TAVRIN_SHUFFLE(window, pairOrder);
    const Bytes greenBytes = TAVRIN_SHUFFLE(window, greenOrder);
    Sums pairs;
    std::memcpy(&pairs, &pairBytes, kBytes);
    std::memcpy(&greens, &greenBytes, kBytes);
    h = (pairs & kLow) * 3 + (pairs >> kBits);
    h3 = h * 3;
    greens &= kLow;
}

// One vector of output pixels at out from its sums and greens. Three
// samples a pixel: each 16-byte lane of the blue-green and red words
// becomes two lanes of whole pixels, packed to their first 12 bytes and
// stored whole, the next store covering the last 4 bytes. The last store
// spills 4 bytes past the vector's pixels, for the next vector to cover;
// with exactEnd it does not. Four samples a pixel: the fourth keeps its
// value.
template <typename Depth, int kBytes, bool kFourSamples, typename Sums>
TAVRIN_KERNEL void emitVector(const Sums& blueSum, const Sums& redSum, const Sums& greensHere,
                              const Sums& greensAbove, const Sums& gainBlue, const Sums& gainRed,
                              uint8_t* out, bool exactEnd) {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    using Bytes = typename VectorOf<uint8_t, kBytes>::Type;
    using Pairs = typename VectorOf<uint64_t, kBytes>::Type;
    constexpr int kPerLane = 16 / sizeof(Sum);
    constexpr int kLanes = kBytes / 16;
    constexpr int kSampleBytes = Depth::kSampleBytes;
    constexpr unsigned kBits = 8 * sizeof(Sample);
    // Lane-wise interleaving of blue-green and red: from the first half of
    // each lane, then from the second.
    static constexpr LaneOrder<Sum, kBytes> kFirstHalf(
        [](int j) { return (j & 1) != 0 ? kPerLane + j / 2 : j / 2; });
    static constexpr LaneOrder<Sum, kBytes> kSecondHalf([](int j) {
        return (j & 1) != 0 ? kPerLane + kPerLane / 2 + j / 2 : kPerLane / 2 + j / 2;
    });

    constexpr Sum kMax = Depth::kMax;
    Sums blue = blueSum;
    Sums red = redSum;
    scale<Depth>(blue, gainBlue);
    scale<Depth>(red, gainRed);
    Sums green = (greensHere + greensAbove) >> 1;
    if constexpr (!std::is_same_v<Sum, uint16_t>) {
        green = green > kMax ? kMax : green;  // samples beyond 10 bits
    }
    const Sums blueGreen = blue | (green << kBits);
    Sums firstHalf;
    Sums secondHalf;
    loadOrder(firstHalf, kFirstHalf.entries);
    loadOrder(secondHalf, kSecondHalf.entries);
    const Sums first = TAVRIN_SHUFFLE(blueGreen, red, firstHalf);
    const Sums second = TAVRIN_SHUFFLE(blueGreen, red, secondHalf);
    Bytes firstBytes;
    Bytes secondBytes;
    std::memcpy(&firstBytes, &first, kBytes);
    std::memcpy(&secondBytes, &second, kBytes);
    if constexpr (!kFourSamples) {
        static constexpr LaneOrder<uint8_t, kBytes> kPack([](int at) {
            const int pixelBytes = 3 * kSampleBytes;
            return at < 12 ? at / pixelBytes * 4 * kSampleBytes + at % pixelBytes : at;
        });
        Bytes pack;
        loadOrder(pack, kPack.entries);
        firstBytes = TAVRIN_SHUFFLE(firstBytes, pack);
        secondBytes = TAVRIN_SHUFFLE(secondBytes, pack);
        const auto* firstLanes = reinterpret_cast<const uint8_t*>(&firstBytes);
        const auto* secondLanes = reinterpret_cast<const uint8_t*>(&secondBytes);
        for (int lane = 0; lane < kLanes; ++lane) {
            std::memcpy(out + 24 * lane, firstLanes + 16 * lane, 16);
            if (lane + 1 < kLanes) {
                std::memcpy(out + 24 * lane + 12, secondLanes + 16 * lane, 16);
            }
        }
        using Lane = typename VectorOf<uint8_t, 16>::Type;
        Lane secondLast;
        extractLane<kLanes - 1>(secondLast, secondBytes);
        if (exactEnd) {
            // The last 12 bytes, stored as the 16 that end with them: the 4
            // before them are first's, already stored there.
            Lane firstLast;
            extractLane<kLanes - 1>(firstLast, firstBytes);
            const Lane tail = __builtin_shufflevector(firstLast, secondLast, 8, 9, 10, 11, 16, 17,
                                                      18, 19, 20, 21, 22, 23, 24, 25, 26, 27);
            std::memcpy(out + 24 * kLanes - 16, &tail, 16);
        } else {
            std::memcpy(out + 24 * kLanes - 12, &secondLast, 16);
        }
    } else {
        // Whole lanes in pixel order: first's lane l, then second's, lane by lane.
        Pairs firstPairs;
        Pairs secondPairs;
        std::memcpy(&firstPairs, &first, kBytes);
        std::memcpy(&secondPairs, &second, kBytes);
        constexpr int kPairs = kBytes / 8;
        const auto inOrder = [&]<size_t... kIndex>(Pairs & to, int part,
                                                   std::index_sequence<kIndex...>) TAVRIN_LAMBDA {
            // Pair i of output part p is lane (p x kLanes + i / 2) / 2 of first
            // (even) or second (odd).
            constexpr auto pick = [](int p, int i) {
                const int slot = p * kLanes + i / 2;
                return (slot & 1) * kPairs + slot / 2 * 2 + i % 2;
            };
            if (part == 0) {
                to = __builtin_shufflevector(firstPairs, secondPairs, pick(0, kIndex)...);
            } else {
                to = __builtin_shufflevector(firstPairs, secondPairs, pick(1, kIndex)...);
            }
        };
        static constexpr std::array<uint8_t, kBytes> kFourth = [] {
            std::array<uint8_t, kBytes> bytes{};
            for (int at = 0; at < kBytes; ++at) {
                bytes[at] = at % (4 * kSampleBytes) >= 3 * kSampleBytes ? 0xFF : 0;
            }
            return bytes;
        }();
        Bytes keep;
        loadOrder(keep, kFourth);
        for (int part = 0; part < 2; ++part) {
            Pairs pixels;
            inOrder(pixels, part, std::make_index_sequence<kPairs>());
            Bytes bytes;
            Bytes old;
            std::memcpy(&bytes, &pixels, kBytes);
            std::memcpy(&old, out + kBytes * part, kBytes);
            bytes = (old & keep) | (bytes & ~keep);
            std::memcpy(out + kBytes * part, &bytes, kBytes);
        }
    }
}

// The sums of one output row r: same = 3 h of row r + h of row r - 2,
// cross = 3 h of row r - 1 + h of row r + 1; blue is same where row r
// carries blue.
template <typename Depth>
struct RowSources {
    using Sum = typename Depth::Sum;
    const Sum* sameNear;
    const Sum* sameFar;
    const Sum* crossNear;
    const Sum* crossFar;  // null when row r + 1 is interpolated on the way
    const Sum* greensHere;
    const Sum* greensAbove;
};

template <typename Depth>
RowSources<Depth> rowSources(const InterpolatedRow<Depth>& above2,
                             const InterpolatedRow<Depth>& above1,
                             const InterpolatedRow<Depth>& row,
                             const typename Depth::Sum* crossFar) {
    return {row.nearSums, above2.farSums, above1.nearSums, crossFar, row.greens, above1.greens};
}

// Interpolates raw row r (samples from column first - 2 on) into row,
// columns first .. last, as far as vectors reach (see forEachVector).
template <typename Depth, int kBytes>
TAVRIN_KERNEL void interpolateRow(const Job& job, int32_t r, const uint8_t* samples, int32_t first,
                                  int32_t last, const InterpolatedRow<Depth>& row) {
    using Sums = typename VectorOf<typename Depth::Sum, kBytes>::Type;
    constexpr size_t kCount = kBytes / sizeof(typename Depth::Sum);
    const auto run = [&]<int kOdd>() TAVRIN_LAMBDA {
        return forEachVector<kCount>(first, last, [&](size_t i, bool) TAVRIN_LAMBDA {
            Sums h;
            Sums h3;
            Sums greens;
            interpolateVector<Depth, kBytes, kOdd>(samples + i * Depth::kSampleBytes, h, h3,
                                                   greens);
            std::memcpy(row.farSums + i, &h, kBytes);
            std::memcpy(row.nearSums + i, &h3, kBytes);
            std::memcpy(row.greens + i, &greens, kBytes);
        });
    };
    if (job.colourEven(r)) {
        run.template operator()<0>();
    } else {
        run.template operator()<1>();
    }
}

// Output row r, columns first .. last, with everything that is constant
// along the row a template parameter. kFused: row r + 1 is interpolated on
// the way (its colour sites in the odd columns for kOdd 1) from
// belowSamples (its raw samples from column first - 2 on) into below;
// otherwise its sums are read from sources.
template <typename Depth, int kBytes, bool kFourSamples, bool kBlueRow, bool kFused, int kOdd>
TAVRIN_KERNEL int32_t emitSums(const Job& job, int32_t r, const RowSources<Depth>& sources,
                               const uint8_t* belowSamples, const InterpolatedRow<Depth>& below,
                               int32_t first, int32_t last) {
    using Sum = typename Depth::Sum;
    using Sums = typename VectorOf<Sum, kBytes>::Type;
    constexpr size_t kCount = kBytes / sizeof(Sum);
    Sums gainBlue{};
    Sums gainRed{};
    for (size_t i = 0; i < kCount; ++i) {
        gainBlue[i] = Depth::gainOperand(job.gainBlue);
        gainRed[i] = Depth::gainOperand(job.gainRed);
    }
    const size_t pixelBytes = job.dstBytesPerPixel;
    uint8_t* out = job.outRow(r) + static_cast<size_t>(first) * pixelBytes;
    // Held apart from the rows they come from: the stores below could
    // otherwise change them, as far as the compiler can tell.
    const RowSources<Depth> from = sources;
    Sum* const belowFar = below.farSums;
    Sum* const belowNear = below.nearSums;
    Sum* const belowGreens = below.greens;
    return forEachVector<kCount>(first, last, [&](size_t i, bool exactEnd) TAVRIN_LAMBDA {
        Sums sameNear;
        Sums sameFar;
        Sums crossNear;
        Sums crossFar;
        Sums greensHere;
        Sums greensAbove;
        if constexpr (kFused) {
            Sums h3;
            Sums greens;
            interpolateVector<Depth, kBytes, kOdd>(belowSamples + i * Depth::kSampleBytes, crossFar,
                                                   h3, greens);
            std::memcpy(belowFar + i, &crossFar, kBytes);
            std::memcpy(belowNear + i, &h3, kBytes);
            std::memcpy(belowGreens + i, &greens, kBytes);
        } else {
            std::memcpy(&crossFar, from.crossFar + i, kBytes);
        }
        std::memcpy(&sameNear, from.sameNear + i, kBytes);
        std::memcpy(&sameFar, from.sameFar + i, kBytes);
        std::memcpy(&crossNear, from.crossNear + i, kBytes);
        std::memcpy(&greensHere, from.greensHere + i, kBytes);
        std::memcpy(&greensAbove, from.greensAbove + i, kBytes);
        const Sums same = sameNear + sameFar;
        const Sums cross = crossNear + crossFar;
        emitVector<Depth, kBytes, kFourSamples>(kBlueRow ? same : cross, kBlueRow ? cross : same,
                                                greensHere, greensAbove, gainBlue, gainRed,
                                                out + i * pixelBytes, exactEnd);
    });
}

// Output row r, columns first .. last. With belowSamples (raw row r + 1
// from column first - 2 on), row r + 1 is interpolated on the way into
// below; without, its sums are read from sources. Columns that the vectors
// do not reach are done one by one from the raw image.
template <typename Depth, int kBytes>
TAVRIN_KERNEL void emitRow(const Job& job, int32_t r, const RowSources<Depth>& sources,
                           const uint8_t* belowSamples, const InterpolatedRow<Depth>& below,
                           int32_t first, int32_t last) {
    const auto emit = [&]<bool kFour, bool kBlue, bool kFused, int kOdd>() TAVRIN_LAMBDA {
        return emitSums<Depth, kBytes, kFour, kBlue, kFused, kOdd>(job, r, sources, belowSamples,
                                                                   below, first, last);
    };
    // Row r + 1 has its colour sites in the odd columns where row r has them in the even.
    const bool four = job.dstBytesPerPixel == 4 * sizeof(typename Depth::Sample);
    const int choice = (four ? 8 : 0) | (job.blueRow(r) ? 4 : 0) |
                       (belowSamples != nullptr ? 2 : 0) | (job.colourEven(r) ? 1 : 0);
    const auto vectors = [&]() TAVRIN_LAMBDA {
        switch (choice) {
            case 0:
                return emit.template operator()<false, false, false, 0>();
            case 1:
                return emit.template operator()<false, false, false, 1>();
            case 2:
                return emit.template operator()<false, false, true, 0>();
            case 3:
                return emit.template operator()<false, false, true, 1>();
            case 4:
                return emit.template operator()<false, true, false, 0>();
            case 5:
                return emit.template operator()<false, true, false, 1>();
            case 6:
                return emit.template operator()<false, true, true, 0>();
            case 7:
                return emit.template operator()<false, true, true, 1>();
            case 8:
                return emit.template operator()<true, false, false, 0>();
            case 9:
                return emit.template operator()<true, false, false, 1>();
            case 10:
                return emit.template operator()<true, false, true, 0>();
            case 11:
                return emit.template operator()<true, false, true, 1>();
            case 12:
                return emit.template operator()<true, true, false, 0>();
            case 13:
                return emit.template operator()<true, true, false, 1>();
            case 14:
                return emit.template operator()<true, true, true, 0>();
            default:
                return emit.template operator()<true, true, true, 1>();
        }
    };
    const int32_t done = vectors();
    if (done <= last) {
        checkedRange<Depth>(job, r, done, last);
    }
}

// Columns 0, 1, w - 2 and w - 1 of rows 2 .. h - 3 of a frame of at least
// 5 x 5: h and the green of the four columns in every raw row once, then
// the sums and samples of each column down all its rows at a time. Raw and
// output rows are visited once each, all four columns together.
template <typename Depth>
TAVRIN_KERNEL void borderColumns(const Job& job, std::vector<uint32_t>& values) {
    const int32_t w = job.width;
    const int32_t h = job.height;
    const auto rows = static_cast<size_t>(h);
    const int32_t columns[4] = {0, 1, w - 2, w - 1};
    // Per column: h and green of raw row j; then blue, green and red of
    // output row r.
    values.resize(4 * 5 * rows);
    const auto column = [&](int c, int part) TAVRIN_LAMBDA {
        return values.data() + (5 * static_cast<size_t>(c) + part) * rows;
    };
    // The raw columns of h = 3 colour + far and of the green, for raw rows
    // of phase 0 and 1.
    int32_t colourAt[2][4];
    int32_t farAt[2][4];
    int32_t greenAt[2][4];
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c < 4; ++c) {
            const int32_t x = columns[c];
            const bool colourSite = p != ((x + job.columnPhase) & 1);
            colourAt[p][c] = borderIndex(colourSite ? x : x - 1, w);
            farAt[p][c] = borderIndex(colourSite ? x - 2 : x + 1, w);
            greenAt[p][c] = borderIndex(colourSite ? x - 1 : x, w);
        }
    }
    for (int32_t j = 0; j <= h - 2; ++j) {
        const uint8_t* raw = job.rawRow(j, Depth::kSampleBytes);
        const int p = (j + job.rowPhase) & 1;
        for (int c = 0; c < 4; ++c) {
            column(c, 0)[j] = 3 * Depth::load(raw, colourAt[p][c]) + Depth::load(raw, farAt[p][c]);
            column(c, 1)[j] = Depth::load(raw, greenAt[p][c]);
        }
    }
    for (int c = 0; c < 4; ++c) {
        const uint32_t* sums = column(c, 0);
        const uint32_t* greens = column(c, 1);
        uint32_t* blues = column(c, 2);
        uint32_t* means = column(c, 3);
        uint32_t* reds = column(c, 4);
        for (int32_t r = 2; r <= h - 3; ++r) {
            const uint32_t same = 3 * sums[r] + sums[r - 2];
            const uint32_t cross = 3 * sums[r - 1] + sums[r + 1];
            // All ones on the rows that carry red, where blue is the cross sum.
            const uint32_t redRow = 0u - static_cast<uint32_t>((r + job.rowPhase) & 1);
            const uint32_t blue = (same & ~redRow) | (cross & redRow);
            const uint32_t red = (cross & ~redRow) | (same & redRow);
            blues[r] = std::min(Depth::kMax, (blue * job.gainBlue) >> 11);
            reds[r] = std::min(Depth::kMax, (red * job.gainRed) >> 11);
            means[r] = std::min(Depth::kMax, (greens[r] + greens[r - 1]) >> 1);
        }
    }
    for (int32_t r = 2; r <= h - 3; ++r) {
        uint8_t* out = job.outRow(r);
        for (int c = 0; c < 4; ++c) {
            uint8_t* pixel = out + static_cast<size_t>(columns[c]) * job.dstBytesPerPixel;
            Depth::store(pixel, 0, column(c, 2)[r]);
            Depth::store(pixel, 1, column(c, 3)[r]);
            Depth::store(pixel, 2, column(c, 4)[r]);
        }
    }
}

// ---- The two passes --------------------------------------------------------------------------

// Rows 2 .. h - 3, columns 2 .. w - 3: every neighbour is inside the frame,
// read where it stands. Each raw row is interpolated once, on the way of
// the output row above it, into a ring of four slots.
template <typename Depth, int kBytes>
TAVRIN_KERNEL void interiorPass(const Job& job) {
    const int32_t w = job.width;
    const int32_t h = job.height;
    if (w < 5 || h < 5) {
        return;
    }
    Workspace<Depth>& work = workspace<Depth>();
    work.prepare(w);
    const auto slot = [&](int32_t index) TAVRIN_LAMBDA -> const InterpolatedRow<Depth>& {
        return work.slots[index & 3];
    };
    // Samples of raw row r from column 0, two before the first output column.
    const auto samples = [&](int32_t r)
                             TAVRIN_LAMBDA { return job.rawRow(r, Depth::kSampleBytes); };
    for (int32_t r = 0; r < 3; ++r) {
        interpolateRow<Depth, kBytes>(job, r, samples(r), 2, w - 3, slot(r));
    }
    for (int32_t r = 2; r <= h - 3; ++r) {
        emitRow<Depth, kBytes>(job, r,
                               rowSources<Depth>(slot(r - 2), slot(r - 1), slot(r), nullptr),
                               samples(r + 1), slot(r + 1), 2, w - 3);
    }
}

// Rows 0, 1, h - 2, h - 1 (all columns) and columns 0, 1, w - 2, w - 1 of the
// rows between. The border rows are computed whole from raw rows 0 .. 3 and
// h - 4 .. h - 1, which are all the rows they reach after substitution.
template <typename Depth, int kBytes>
TAVRIN_KERNEL void borderPass(const Job& job) {
    const int32_t w = job.width;
    const int32_t h = job.height;
    if (w < 5 || h < 5) {
        for (const int32_t r : {0, 1, h - 2, h - 1}) {
            if (r >= 0 && r < h) {
                checkedRange<Depth>(job, r, 0, w - 1);
            }
        }
        for (int32_t r = 0; r < h; ++r) {
            checkedRange<Depth>(job, r, 0, 1);
            checkedRange<Depth>(job, r, w - 2, w - 1);
        }
        return;
    }
    Workspace<Depth>& work = workspace<Depth>();
    work.prepare(w);
    const auto slot = [&](int32_t index) TAVRIN_LAMBDA -> const InterpolatedRow<Depth>& {
        return work.slots[borderIndex(index, h) & 3];
    };
    const auto* padded = reinterpret_cast<const uint8_t*>(work.padded);
    const auto borderRows = [&](int32_t top) TAVRIN_LAMBDA {
        for (int32_t r = top; r < top + 4; ++r) {
            padRow<Depth>(job, r, work.padded);
            interpolateRow<Depth, kBytes>(job, r, padded, 0, w - 1, work.slots[r & 3]);
        }
        for (int32_t r = top == 0 ? 0 : h - 2; r < (top == 0 ? 2 : h); ++r) {
            const RowSources<Depth> sources =
                rowSources<Depth>(slot(r - 2), slot(r - 1), slot(r), slot(r + 1).farSums);
            emitRow<Depth, kBytes>(job, r, sources, nullptr, slot(r + 1), 0, w - 1);
        }
    };
    borderRows(0);
    borderRows(h - 4);
    borderColumns<Depth>(job, work.columnSums);
}

// ---- Variants --------------------------------------------------------------------------------

enum class Pass { Interior8, Border8, Interior16, Border16 };

template <int kBytes>
TAVRIN_KERNEL void runPass(const Job& job, Pass pass) {
    switch (pass) {
        case Pass::Interior8:
            interiorPass<Bits8, kBytes>(job);
            break;
        case Pass::Border8:
            borderPass<Bits8, kBytes>(job);
            break;
        case Pass::Interior16:
            interiorPass<Bits16, kBytes>(job);
            break;
        case Pass::Border16:
            borderPass<Bits16, kBytes>(job);
            break;
    }
}

void runBaseline(const Job& job, Pass pass) {
    runPass<16>(job, pass);
}

[[gnu::target("avx2")]] void runAvx2(const Job& job, Pass pass) {
    runPass<32>(job, pass);
}

using PassRunner = void (*)(const Job&, Pass);

// A pixel routine of one variant: reads the job of the call and runs the pass.
template <PassRunner kRun, Pass kPass>
int routine(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
            uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
            uint32_t srcStride, const void* user1, const void*) {
    const int sampleBytes = kPass == Pass::Interior8 || kPass == Pass::Border8 ? 1 : 2;
    Job job;
    if (!readJob(job, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                 srcStride, user1, sampleBytes)) {
        return 0;
    }
    kRun(job, kPass);
    return 1;
}

template <PassRunner kRun>
constexpr DemosaicRoutines routinesOf() {
    return {routine<kRun, Pass::Interior8>, routine<kRun, Pass::Border8>,
            routine<kRun, Pass::Interior16>, routine<kRun, Pass::Border16>};
}

constexpr DemosaicRoutines kBaseline = routinesOf<runBaseline>();
constexpr DemosaicRoutines kAvx2 = routinesOf<runAvx2>();

const DemosaicRoutines& routinesFor(VectorLevel level) {
    return level == VectorLevel::Avx2 ? kAvx2 : kBaseline;
}

// Chosen when the library is loaded, once for the process.
const VectorLevel kProcessorLevel = detectVectorLevel();
const DemosaicRoutines& kChosen = routinesFor(kProcessorLevel);

}  // namespace

const DemosaicRoutines* demosaicRoutines(VectorLevel level) {
    return level <= kProcessorLevel ? &routinesFor(level) : nullptr;
}

int demosaicInterior8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                      int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                      uint32_t dstStride, uint32_t srcStride, const void* user1,
                      const void* user2) {
    return kChosen.interior8(dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                             srcStride, user1, user2);
}

int demosaicBorder8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                    int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                    uint32_t dstStride, uint32_t srcStride, const void* user1, const void* user2) {
    return kChosen.border8(dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                           srcStride, user1, user2);
}

int demosaicInterior16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                       int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                       uint32_t dstStride, uint32_t srcStride, const void* user1,
                       const void* user2) {
    return kChosen.interior16(dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel,
                              dstStride, srcStride, user1, user2);
}

int demosaicBorder16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                     int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                     uint32_t dstStride, uint32_t srcStride, const void* user1, const void* user2) {
    return kChosen.border16(dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                            srcStride, user1, user2);
}

}  // namespace tavrin::imaging
