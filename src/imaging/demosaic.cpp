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
    using Pixel = uint32_t;  // a pixel of four samples
    using Sum = uint16_t;    // h <= 4 x 255
    static constexpr int kSampleBytes = 1;
    static constexpr uint32_t kMax = 255;
    static constexpr uint32_t kPrescale = 16;  // 3 h x 16 + h x 16 <= 65280
    static uint32_t load(const uint8_t* row, int32_t x) { return row[x]; }
    static void store(uint8_t* p, int channel, uint32_t v) { p[channel] = static_cast<uint8_t>(v); }
    static uint8_t clampGreen(uint8_t g) { return g; }
    // min(255, (s x gain) >> 11) for a sum s <= 4080 held as 16 s and a
    // gain <= 1024: the high half of the 16-bit product 16 s x 2 gain.
    static uint16_t gainOperand(uint32_t gain) { return static_cast<uint16_t>(2 * gain); }
    static uint8_t scale(uint16_t nearPart, uint16_t farPart, uint16_t gain2) {
        const auto s16 = static_cast<uint16_t>(nearPart + farPart);
        const auto v = static_cast<uint16_t>((uint32_t{s16} * gain2) >> 16);
        return static_cast<uint8_t>(v > 255 ? 255 : v);
    }
};

struct Bits16 {
    using Sample = uint16_t;
    using Pixel = uint64_t;
    using Sum = uint32_t;  // exact for any 16-bit input
    static constexpr int kSampleBytes = 2;
    static constexpr uint32_t kMax = 1023;
    static constexpr uint32_t kPrescale = 1;
    static uint32_t load(const uint8_t* row, int32_t x) { return detail::loadWord(row + 2 * x); }
    static void store(uint8_t* p, int channel, uint32_t v) {
        detail::storeWord(p + 2 * channel, static_cast<uint16_t>(v));
    }
    static uint16_t clampGreen(uint16_t g) { return g > kMax ? static_cast<uint16_t>(kMax) : g; }
    static uint32_t gainOperand(uint32_t gain) { return gain; }
    static uint16_t scale(uint32_t nearPart, uint32_t farPart, uint32_t gain) {
        return static_cast<uint16_t>(std::min(kMax, ((nearPart + farPart) * gain) >> 11));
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

// Work rows of the row engine, kept per thread so that a frame allocates
// nothing once the first frame of its width has been done.
template <typename Depth>
struct Workspace {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    std::vector<Sum> nearRows;  // 3 h x prescale of four raw rows, by raw row mod 4
    std::vector<Sum> farRows;   // h x prescale of the same rows
    std::vector<Sample> green;
    std::vector<Sample> siteMasks;  // two rows: all ones where q = 1, and where q = 0
    std::vector<Sample> rawCopy;    // aligned copies of two 16-bit raw rows
    std::vector<Sample> packed;     // B, G, R words of one row

    void resize(size_t n) {
        nearRows.resize(4 * n);
        farRows.resize(4 * n);
        green.resize(n);
        siteMasks.resize(2 * n);
        rawCopy.resize(2 * (n + 4));
        packed.resize(3 * n);
    }
};

// h of one raw row over the n columns 2 .. n + 1; raw points at column 2.
// Where the mask is set the column is a colour site and h = 3 N(x) + N(x - 2),
// elsewhere h = 3 N(x - 1) + N(x + 1): the mask picks the samples, so every
// column runs the same arithmetic. Stored pre-multiplied as 3 h and h.
template <typename Depth>
void interpolateRow(const typename Depth::Sample* raw, const typename Depth::Sample* mask,
                    const typename Depth::Sample* notMask, typename Depth::Sum* nearOut,
                    typename Depth::Sum* farOut, size_t n) {
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    for (size_t i = 0; i < n; ++i) {
        const Sample m = mask[i];
        const Sample nm = notMask[i];
        const Sample nearSample = static_cast<Sample>((raw[i] & m) | (raw[i - 1] & nm));
        const Sample farSample = static_cast<Sample>((raw[i - 2] & m) | (raw[i + 1] & nm));
        const auto h = static_cast<Sum>((3 * Sum{nearSample} + farSample) * Depth::kPrescale);
        nearOut[i] = static_cast<Sum>(3 * h);
        farOut[i] = h;
    }
}

// Green of one output row: the mean of the two greens of the 2 x 2 block,
// N(0,-1) and N(-1,0) on a colour site, N(-1,-1) and N(0,0) on a green site.
template <typename Depth>
void greenRow(const typename Depth::Sample* row, const typename Depth::Sample* above,
              const typename Depth::Sample* mask, const typename Depth::Sample* notMask,
              typename Depth::Sample* green, size_t n) {
    using Sample = typename Depth::Sample;
    for (size_t i = 0; i < n; ++i) {
        const Sample m = mask[i];
        const Sample nm = notMask[i];
        const Sample left = static_cast<Sample>((row[i - 1] & m) | (above[i - 1] & nm));
        const Sample right = static_cast<Sample>((above[i] & m) | (row[i] & nm));
        // (left + right) >> 1 without a carry out of the sample type.
        const auto mean = static_cast<Sample>((left & right) + ((left ^ right) >> 1));
        green[i] = Depth::clampGreen(mean);
    }
}

// Blue and red (same = 3 h_near + h_far) with their gains, interleaved
// with green into pixels of three samples.
template <typename Depth>
void combineRow(const typename Depth::Sum* blueNear, const typename Depth::Sum* blueFar,
                const typename Depth::Sum* redNear, const typename Depth::Sum* redFar,
                const typename Depth::Sample* green, const Job& job, typename Depth::Sample* out,
                size_t n) {
    const auto gainBlue = Depth::gainOperand(job.gainBlue);
    const auto gainRed = Depth::gainOperand(job.gainRed);
    for (size_t i = 0; i < n; ++i) {
        out[3 * i] = Depth::scale(blueNear[i], blueFar[i], gainBlue);
        out[3 * i + 1] = green[i];
        out[3 * i + 2] = Depth::scale(redNear[i], redFar[i], gainRed);
    }
}

// The same into pixels of four samples whose fourth sample keeps its value:
// each pixel is read and written whole (one 32- or 64-bit word), so the loop
// has no gaps.
template <typename Depth>
void combineWithFourth(const typename Depth::Sum* blueNear, const typename Depth::Sum* blueFar,
                       const typename Depth::Sum* redNear, const typename Depth::Sum* redFar,
                       const typename Depth::Sample* green, const Job& job, uint8_t* out,
                       size_t n) {
    using Pixel = typename Depth::Pixel;
    constexpr unsigned kBits = 8 * sizeof(typename Depth::Sample);
    constexpr Pixel kFourth = Pixel{static_cast<typename Depth::Sample>(~0u)} << (3 * kBits);
    const auto gainBlue = Depth::gainOperand(job.gainBlue);
    const auto gainRed = Depth::gainOperand(job.gainRed);
    for (size_t i = 0; i < n; ++i) {
        Pixel pixel;
        std::memcpy(&pixel, out + i * sizeof(Pixel), sizeof(Pixel));
        pixel = (pixel & kFourth) | Pixel{Depth::scale(blueNear[i], blueFar[i], gainBlue)} |
                (Pixel{green[i]} << kBits) |
                (Pixel{Depth::scale(redNear[i], redFar[i], gainRed)} << (2 * kBits));
        std::memcpy(out + i * sizeof(Pixel), &pixel, sizeof(Pixel));
    }
}

// Computes output rows over the columns 2 .. w - 3, whole rows at a time,
// from four raw rows whose h have been interpolated into its slots.
template <typename Depth>
class RowEngine {
  public:
    using Sample = typename Depth::Sample;
    using Sum = typename Depth::Sum;
    static constexpr Sample kAllOnes = static_cast<Sample>(~Sample{0});

    // Needs a frame of at least 5 x 5.
    RowEngine(const Job& job, Workspace<Depth>& work)
        : job_(job), work_(work), n_(static_cast<size_t>(job.width - 4)) {
        work_.resize(n_);
        for (size_t i = 0; i < n_; ++i) {
            const int32_t x = static_cast<int32_t>(i) + 2;
            const bool odd = ((x + job.columnPhase) & 1) != 0;
            work_.siteMasks[i] = odd ? kAllOnes : Sample{0};
            work_.siteMasks[n_ + i] = odd ? Sample{0} : kAllOnes;
        }
    }

    // h of raw row index into slot (0 to 3).
    void interpolate(int32_t index, int slot) {
        interpolateRow<Depth>(raw(index, 0), colourSites(index), greenSites(index), nearRow(slot),
                              farRow(slot), n_);
    }

    // Output row r from the slots holding raw rows r - 2, r - 1, r, r + 1 and
    // the raw row indices r and r - 1 (substituted at the borders).
    void emit(int32_t r, int32_t rowIndex, int32_t aboveIndex, int slotM2, int slotM1, int slot0,
              int slotP1) {
        greenRow<Depth>(raw(rowIndex, 0), raw(aboveIndex, 1), colourSites(r), greenSites(r),
                        work_.green.data(), n_);
        // Row r carries blue when its phase is 0 ("same" is blue), else red.
        if (((r + job_.rowPhase) & 1) == 0) {
            write(r, nearRow(slot0), farRow(slotM2), nearRow(slotM1), farRow(slotP1));
        } else {
            write(r, nearRow(slotM1), farRow(slotP1), nearRow(slot0), farRow(slotM2));
        }
    }

  private:
    Sum* nearRow(int slot) { return work_.nearRows.data() + static_cast<size_t>(slot) * n_; }
    Sum* farRow(int slot) { return work_.farRows.data() + static_cast<size_t>(slot) * n_; }

    // Colour sites of a row of phase p are the columns with q != p: a mask of
    // all ones there, and its complement.
    const Sample* colourSites(int32_t r) const {
        return work_.siteMasks.data() + (((r + job_.rowPhase) & 1) != 0 ? n_ : 0);
    }
    const Sample* greenSites(int32_t r) const {
        return work_.siteMasks.data() + (((r + job_.rowPhase) & 1) != 0 ? 0 : n_);
    }

    // Raw row from column 2 on, so that [-2] .. [n + 1] can be read. 16-bit
    // rows are first copied into aligned words (one of two copy slots).
    const Sample* raw(int32_t index, int copySlot) {
        const uint8_t* row = job_.rawRow(index, Depth::kSampleBytes);
        if constexpr (std::is_same_v<Sample, uint8_t>) {
            (void)copySlot;
            return row + 2;
        } else {
            Sample* copy = work_.rawCopy.data() + static_cast<size_t>(copySlot) * (n_ + 4);
            std::memcpy(copy, row, (n_ + 4) * sizeof(Sample));
            return copy + 2;
        }
    }

    void write(int32_t r, const Sum* blueNear, const Sum* blueFar, const Sum* redNear,
               const Sum* redFar) {
        uint8_t* out = job_.outRow(r) + 2 * static_cast<size_t>(job_.dstBytesPerPixel);
        const Sample* green = work_.green.data();
        if (job_.dstBytesPerPixel == 4 * sizeof(Sample)) {
            combineWithFourth<Depth>(blueNear, blueFar, redNear, redFar, green, job_, out, n_);
        } else if constexpr (std::is_same_v<Sample, uint8_t>) {
            combineRow<Depth>(blueNear, blueFar, redNear, redFar, green, job_, out, n_);
        } else {
            // Words are formed in an aligned row: the destination is byte memory.
            combineRow<Depth>(blueNear, blueFar, redNear, redFar, green, job_, work_.packed.data(),
                              n_);
            std::memcpy(out, work_.packed.data(), n_ * 3 * sizeof(Sample));
        }
    }

    const Job& job_;
    Workspace<Depth>& work_;
    size_t n_;
};

template <typename Depth>
Workspace<Depth>& workspace() {
    thread_local Workspace<Depth> work;
    return work;
}

// Rows 2 .. h - 3, columns 2 .. w - 3: every neighbour is inside the frame.
// Each raw row is interpolated once into a ring of four slots.
template <typename Depth>
void interiorPass(const Job& job) {
    const int32_t h = job.height;
    if (job.width < 5 || h < 5) {
        return;
    }
    RowEngine<Depth> engine(job, workspace<Depth>());
    for (int32_t r = 0; r < 3; ++r) {
        engine.interpolate(r, r & 3);
    }
    for (int32_t r = 2; r <= h - 3; ++r) {
        engine.interpolate(r + 1, (r + 1) & 3);
        engine.emit(r, r, r - 1, (r - 2) & 3, (r - 1) & 3, r & 3, (r + 1) & 3);
    }
}

// Rows 0, 1, h - 2, h - 1 (all columns) and columns 0, 1, w - 2, w - 1 (all
// rows). The middle of the border rows runs through the row engine with
// substituted raw rows; the border columns pixel by pixel.
template <typename Depth>
void borderPass(const Job& job) {
    const int32_t w = job.width;
    const int32_t h = job.height;
    const bool engineFits = w >= 5 && h >= 5;
    // Substituted neighbour indices: raw rows of output row r, and raw
    // columns of output column x, for the offsets -2 .. +1.
    const auto neighbourRows = [&](int32_t r, const uint8_t* rows[4]) {
        for (int32_t d = -2; d <= 1; ++d) {
            rows[d + 2] = job.rawRow(borderIndex(r + d, h), Depth::kSampleBytes);
        }
    };
    const auto neighbourColumns = [&](int32_t x, int32_t columns[4]) {
        for (int32_t d = -2; d <= 1; ++d) {
            columns[d + 2] = borderIndex(x + d, w);
        }
    };
    const auto checkedRange = [&](int32_t r, int32_t firstColumn, int32_t lastColumn) {
        const uint8_t* rows[4];
        neighbourRows(r, rows);
        for (int32_t x = std::max(firstColumn, 0); x <= std::min(lastColumn, w - 1); ++x) {
            int32_t columns[4];
            neighbourColumns(x, columns);
            checkedPixel<Depth>(job, r, x, rows, columns);
        }
    };
    const int32_t borderRows[] = {0, 1, h - 2, h - 1};
    if (engineFits) {
        RowEngine<Depth> engine(job, workspace<Depth>());
        for (const int32_t r : borderRows) {
            for (int slot = 0; slot < 4; ++slot) {
                engine.interpolate(borderIndex(r - 2 + slot, h), slot);
            }
            engine.emit(r, r, borderIndex(r - 1, h), 0, 1, 2, 3);
        }
    } else {
        for (const int32_t r : borderRows) {
            if (r >= 0 && r < h) {
                checkedRange(r, 0, w - 1);
            }
        }
    }
    // Columns 0, 1, w - 2, w - 1 of every row (fewer in narrow frames).
    int32_t borderColumns[4];
    int32_t columnCount = 0;
    for (const int32_t x : {0, 1, w - 2, w - 1}) {
        if (x >= 0 && x < w && (columnCount == 0 || x > borderColumns[columnCount - 1])) {
            borderColumns[columnCount++] = x;
        }
    }
    int32_t columns[4][4];
    for (int32_t c = 0; c < columnCount; ++c) {
        neighbourColumns(borderColumns[c], columns[c]);
    }
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* rows[4];
        neighbourRows(r, rows);
        for (int32_t c = 0; c < columnCount; ++c) {
            checkedPixel<Depth>(job, r, borderColumns[c], rows, columns[c]);
        }
    }
}

// Reads the job of one call and runs a pass of one depth over it.
template <typename Depth, void (*Pass)(const Job&)>
int runPass(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
            uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
            uint32_t srcStride, const void* user1) {
    Job job;
    if (!readJob(job, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                 srcStride, user1, Depth::kSampleBytes)) {
        return 0;
    }
    Pass(job);
    return 1;
}

}  // namespace

int demosaicInterior8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                      int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                      uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    return runPass<Bits8, interiorPass<Bits8>>(dst, src, srcRect, x, y, dstBytesPerPixel,
                                               srcBytesPerPixel, dstStride, srcStride, user1);
}

int demosaicBorder8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                    int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                    uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    return runPass<Bits8, borderPass<Bits8>>(dst, src, srcRect, x, y, dstBytesPerPixel,
                                             srcBytesPerPixel, dstStride, srcStride, user1);
}

int demosaicInterior16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                       int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                       uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    return runPass<Bits16, interiorPass<Bits16>>(dst, src, srcRect, x, y, dstBytesPerPixel,
                                                 srcBytesPerPixel, dstStride, srcStride, user1);
}

int demosaicBorder16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                     int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                     uint32_t dstStride, uint32_t srcStride, const void* user1, const void*) {
    return runPass<Bits16, borderPass<Bits16>>(dst, src, srcRect, x, y, dstBytesPerPixel,
                                               srcBytesPerPixel, dstStride, srcStride, user1);
}

}  // namespace tavrin::imaging
