#include "imaging/demosaic.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "imaging/pixel_access.h"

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
// so the interior pass interpolates every raw row once, horizontally, and
// combines four such rows per output row. Both run along whole rows with
// the site choice made by a mask, not a branch.

int32_t demosaicGainFactor(int32_t percent) {
    const int32_t clamped = std::clamp(percent, 0, 800);
    return static_cast<int32_t>(clamped * 1.28);
}

namespace {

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
};

// Sample depth: 8-bit bytes or 16-bit words with 10 significant bits.
struct Bits8 {
    using Sample = uint8_t;
    using Sum = uint16_t;  // h <= 4 x 255
    static constexpr int kSampleBytes = 1;
    static constexpr uint32_t kMax = 255;
    static uint32_t load(const uint8_t* row, int32_t x) { return row[x]; }
    static void store(uint8_t* p, int channel, uint32_t v) { p[channel] = static_cast<uint8_t>(v); }
    static uint8_t clampGreen(uint16_t g) { return static_cast<uint8_t>(g); }
    // min(255, (s x gain) >> 11) for s = 3 near + far <= 4080 and gain <=
    // 1024, as the high half of the 16-bit product (s << 4) x (2 gain).
    static uint16_t gainOperand(uint32_t gain) { return static_cast<uint16_t>(2 * gain); }
    static uint8_t scale(uint16_t nearSum, uint16_t farSum, uint16_t gain2) {
        const auto s16 = static_cast<uint16_t>((3 * nearSum + farSum) << 4);
        const auto v = static_cast<uint16_t>((uint32_t{s16} * gain2) >> 16);
        return static_cast<uint8_t>(v > 255 ? 255 : v);
    }
};

struct Bits16 {
    using Sample = uint16_t;
    using Sum = uint32_t;  // exact for any 16-bit input
    static constexpr int kSampleBytes = 2;
    static constexpr uint32_t kMax = 1023;
    static uint32_t load(const uint8_t* row, int32_t x) { return detail::loadWord(row + 2 * x); }
    static void store(uint8_t* p, int channel, uint32_t v) {
        detail::storeWord(p + 2 * channel, static_cast<uint16_t>(v));
    }
    static uint16_t clampGreen(uint32_t g) { return static_cast<uint16_t>(std::min(kMax, g)); }
    static uint32_t gainOperand(uint32_t gain) { return gain; }
    static uint16_t scale(uint32_t nearSum, uint32_t farSum, uint32_t gain) {
        return static_cast<uint16_t>(std::min(kMax, ((3 * nearSum + farSum) * gain) >> 11));
    }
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

// One output pixel with every neighbour index checked: the border pass.
template <typename Depth>
void borderPixel(const Job& job, int32_t r, int32_t x) {
    const auto n = [&](int32_t dr, int32_t dc) {
        const int32_t row = borderIndex(r + dr, job.height);
        const int32_t column = borderIndex(x + dc, job.width);
        return Depth::load(job.rawRow(row, Depth::kSampleBytes), column);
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

template <typename Depth>
void borderPass(const Job& job) {
    const int32_t w = job.width;
    const int32_t h = job.height;
    const auto rows = [&](int32_t first, int32_t last) {
        for (int32_t r = std::max(first, 0); r <= std::min(last, h - 1); ++r) {
            for (int32_t x = 0; x < w; ++x) {
                borderPixel<Depth>(job, r, x);
            }
        }
    };
    const auto columns = [&](int32_t first, int32_t last) {
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t x = std::max(first, 0); x <= std::min(last, w - 1); ++x) {
                borderPixel<Depth>(job, r, x);
            }
        }
    };
    rows(0, 1);
    rows(h - 2, h - 1);
    columns(0, 1);
    columns(w - 2, w - 1);
}

// Work rows of the interior pass, kept per thread so that a frame allocates
// nothing once the first frame of its width has been done.
template <typename Depth>
struct Workspace {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    std::vector<Sum> interpolated;  // four rows h, indexed by raw row mod 4
    std::vector<Sample> green;
    std::vector<Sample> siteMask;  // all ones where q = 1
    std::vector<Sample> rawCopy;   // aligned copies of two 16-bit raw rows
    std::vector<Sample> packed;    // B, G, R of one row for 4-sample pixels

    void resize(size_t n) {
        interpolated.resize(4 * n);
        green.resize(n);
        siteMask.resize(n);
        rawCopy.resize(2 * (n + 4));
        packed.resize(3 * n);
    }
    Sum* row(int32_t raw, size_t n) {
        return interpolated.data() + static_cast<size_t>(raw & 3) * n;
    }
};

// h of one raw row over n interior columns; raw points at column 2. Where
// mask is set the column is a colour site: h = 3 N(x) + N(x - 2); elsewhere
// h = 3 N(x - 1) + N(x + 1). The mask picks the samples, so every column
// runs the same arithmetic.
template <typename Depth>
void interpolateRow(const typename Depth::Sample* raw, const typename Depth::Sample* mask,
                    typename Depth::Sample flip, typename Depth::Sum* h, size_t n) {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    for (size_t i = 0; i < n; ++i) {
        const Sample m = static_cast<Sample>(mask[i] ^ flip);
        const Sample nm = static_cast<Sample>(~m);
        const Sample nearSample = static_cast<Sample>((raw[i] & m) | (raw[i - 1] & nm));
        const Sample farSample = static_cast<Sample>((raw[i - 2] & m) | (raw[i + 1] & nm));
        h[i] = static_cast<Sum>(3 * Sum{nearSample} + farSample);
    }
}

// Green of one output row: the mean of the two greens of the 2 x 2 block,
// N(0,-1) and N(-1,0) on a colour site, N(-1,-1) and N(0,0) on a green site.
template <typename Depth>
void greenRow(const typename Depth::Sample* row, const typename Depth::Sample* above,
              const typename Depth::Sample* mask, typename Depth::Sample flip,
              typename Depth::Sample* green, size_t n) {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    for (size_t i = 0; i < n; ++i) {
        const Sample m = static_cast<Sample>(mask[i] ^ flip);
        const Sample nm = static_cast<Sample>(~m);
        const Sample left = static_cast<Sample>((row[i - 1] & m) | (above[i - 1] & nm));
        const Sample right = static_cast<Sample>((above[i] & m) | (row[i] & nm));
        green[i] = Depth::clampGreen(static_cast<Sum>((Sum{left} + right) >> 1));
    }
}

// Blue and red from the four interpolated rows, with the gains, interleaved
// with green into kPixelSamples-sample pixels (channels 0 to 2 written).
template <typename Depth, int kPixelSamples>
void combineRow(const typename Depth::Sum* blueNear, const typename Depth::Sum* blueFar,
                const typename Depth::Sum* redNear, const typename Depth::Sum* redFar,
                const typename Depth::Sample* green, const Job& job, typename Depth::Sample* out,
                size_t n) {
    const auto gainBlue = Depth::gainOperand(job.gainBlue);
    const auto gainRed = Depth::gainOperand(job.gainRed);
    for (size_t i = 0; i < n; ++i) {
        out[kPixelSamples * i] = Depth::scale(blueNear[i], blueFar[i], gainBlue);
        out[kPixelSamples * i + 1] = green[i];
        out[kPixelSamples * i + 2] = Depth::scale(redNear[i], redFar[i], gainRed);
    }
}

template <typename Depth>
void emitRow(const Job& job, int32_t r, const typename Depth::Sum* blueNear,
             const typename Depth::Sum* blueFar, const typename Depth::Sum* redNear,
             const typename Depth::Sum* redFar, Workspace<Depth>& work, size_t n) {
    using Sample = typename Depth::Sample;
    uint8_t* out = job.outRow(r) + 2 * static_cast<size_t>(job.dstBytesPerPixel);
    if constexpr (std::is_same_v<Sample, uint8_t>) {
        if (job.dstBytesPerPixel == 3) {
            combineRow<Depth, 3>(blueNear, blueFar, redNear, redFar, work.green.data(), job, out,
                                 n);
            return;
        }
    }
    // Word samples go through an aligned row (the destination is byte
    // memory), and 4-sample pixels keep their fourth sample: only the first
    // three of each pixel are copied out.
    combineRow<Depth, 3>(blueNear, blueFar, redNear, redFar, work.green.data(), job,
                         work.packed.data(), n);
    const size_t pixelBytes = job.dstBytesPerPixel;
    constexpr size_t kCopied = 3 * sizeof(Sample);
    if (pixelBytes == kCopied) {
        std::memcpy(out, work.packed.data(), n * kCopied);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(out + i * pixelBytes, work.packed.data() + 3 * i, kCopied);
    }
}

template <typename Depth>
void interiorPass(const Job& job) {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    const int32_t w = job.width;
    const int32_t h = job.height;
    if (w < 5 || h < 5) {
        return;
    }
    // Interior columns 2 .. w - 3 and rows 2 .. h - 3.
    const size_t n = static_cast<size_t>(w - 4);
    thread_local Workspace<Depth> work;
    work.resize(n);
    constexpr Sample kAllOnes = static_cast<Sample>(~Sample{0});
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = static_cast<int32_t>(i) + 2;
        work.siteMask[i] = ((x + job.columnPhase) & 1) != 0 ? kAllOnes : Sample{0};
    }

    // Raw row r from column 2 on, so that [-2] .. [n + 1] can be read.
    // 16-bit rows are copied into aligned words first.
    const auto rawAt = [&](int32_t r, int slot) -> const Sample* {
        const uint8_t* row = job.rawRow(r, Depth::kSampleBytes);
        if constexpr (std::is_same_v<Sample, uint8_t>) {
            (void)slot;
            return row + 2;
        } else {
            Sample* copy = work.rawCopy.data() + static_cast<size_t>(slot) * (n + 4);
            std::memcpy(copy, row, (n + 4) * sizeof(Sample));
            return copy + 2;
        }
    };
    // Colour sites of a row of phase p are the columns with q != p.
    const auto flipFor = [&](int32_t r) -> Sample {
        return ((r + job.rowPhase) & 1) != 0 ? kAllOnes : Sample{0};
    };
    const auto interpolate = [&](int32_t r) {
        interpolateRow<Depth>(rawAt(r, 0), work.siteMask.data(), flipFor(r), work.row(r, n), n);
    };
    interpolate(0);
    interpolate(1);
    interpolate(2);
    for (int32_t r = 2; r <= h - 3; ++r) {
        interpolate(r + 1);
        greenRow<Depth>(rawAt(r, 0), rawAt(r - 1, 1), work.siteMask.data(), flipFor(r),
                        work.green.data(), n);
        const Sum* same = work.row(r, n);
        const Sum* sameFar = work.row(r - 2, n);
        const Sum* cross = work.row(r - 1, n);
        const Sum* crossFar = work.row(r + 1, n);
        // Row r carries blue when its phase is 0.
        if (((r + job.rowPhase) & 1) == 0) {
            emitRow<Depth>(job, r, same, sameFar, cross, crossFar, work, n);
        } else {
            emitRow<Depth>(job, r, cross, crossFar, same, sameFar, work, n);
        }
    }
}

}  // namespace

int demosaicInterior8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                      int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                      uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    Job job;
    if (!readJob(job, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                 srcStride, user1, 1)) {
        return 0;
    }
    interiorPass<Bits8>(job);
    return 1;
}

int demosaicBorder8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                    int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                    uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    Job job;
    if (!readJob(job, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                 srcStride, user1, 1)) {
        return 0;
    }
    borderPass<Bits8>(job);
    return 1;
}

int demosaicInterior16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                       int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                       uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    Job job;
    if (!readJob(job, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                 srcStride, user1, 2)) {
        return 0;
    }
    interiorPass<Bits16>(job);
    return 1;
}

int demosaicBorder16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                     int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                     uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    Job job;
    if (!readJob(job, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                 srcStride, user1, 2)) {
        return 0;
    }
    borderPass<Bits16>(job);
    return 1;
}

}  // namespace tavrin::imaging
