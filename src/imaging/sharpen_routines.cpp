#include "imaging/sharpen_routines.h"

#include <algorithm>

namespace tavrin::imaging {

namespace {

// The 4 x 4 box sum is separable: a running sum of four rows per sample column (one row added,
// one dropped per output row), then four columns of those sums added per output sample. The
// frame is worked in column tiles so that the column sums live on the stack.
//
// Sample: the stored sample type. Sum: wide enough for four rows of any stored sample.
// Channels: samples per pixel. MaxValue: top of the output range.
template <typename Sample, typename Sum, int Channels, int MaxValue>
void sharpenFrame(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                  int height, int strength) {
    if (width < 5 || height < 5) {
        return;
    }
    constexpr int kTile = 256 * Channels;  // output samples per tile, whole pixels
    constexpr int kSpan = kTile + 3 * Channels;
    Sum columnSums[kSpan];

    auto srcRow = [&](int r) {
        return reinterpret_cast<const Sample*>(src + static_cast<size_t>(r) * srcStride);
    };
    auto dstRow = [&](int r) {
        return reinterpret_cast<Sample*>(dst + static_cast<size_t>(r) * dstStride);
    };

    const int begin = 2 * Channels;
    const int end = (width - 2) * Channels;
    for (int tileBegin = begin; tileBegin < end; tileBegin += kTile) {
        const int count = std::min(end - tileBegin, kTile);
        const int first = tileBegin - 2 * Channels;  // leftmost sample read
        const int span = count + 3 * Channels;

        {
            const Sample* r0 = srcRow(0) + first;
            const Sample* r1 = srcRow(1) + first;
            const Sample* r2 = srcRow(2) + first;
            const Sample* r3 = srcRow(3) + first;
            for (int j = 0; j < span; ++j) {
                columnSums[j] = static_cast<Sum>(r0[j] + r1[j] + r2[j] + r3[j]);
            }
        }
        for (int r = 2; r <= height - 3; ++r) {
            if (r > 2) {
                const Sample* added = srcRow(r + 1) + first;
                const Sample* dropped = srcRow(r - 3) + first;
                for (int j = 0; j < span; ++j) {
                    columnSums[j] = static_cast<Sum>(columnSums[j] + added[j] - dropped[j]);
                }
            }
            const Sample* original = srcRow(r) + tileBegin;
            Sample* out = dstRow(r) + tileBegin;
            for (int k = 0; k < count; ++k) {
                const int box = columnSums[k] + columnSums[k + Channels] +
                                columnSums[k + 2 * Channels] + columnSums[k + 3 * Channels];
                const int o = original[k];
                const int value = std::clamp(o + strength * (o - (box >> 4)) / 10, 0, MaxValue);
                if constexpr (Channels == 4) {
                    // The tile starts on a pixel boundary, so k & 3 is the channel.
                    out[k] = (k & 3) == 3 ? out[k] : static_cast<Sample>(value);
                } else {
                    out[k] = static_cast<Sample>(value);
                }
            }
        }
    }
}

bool validArguments(const uint8_t* src, size_t srcStride, const uint8_t* dst, size_t dstStride,
                    int width, int height, int bytesPerPixel) {
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    return srcStride >= rowBytes && dstStride >= rowBytes;
}

}  // namespace

bool sharpen8(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
              int height, int bytesPerPixel, int strength) {
    if (!validArguments(src, srcStride, dst, dstStride, width, height, bytesPerPixel)) {
        return false;
    }
    strength = std::clamp(strength, 0, 30);
    switch (bytesPerPixel) {
        case 1:
            sharpenFrame<uint8_t, uint16_t, 1, 255>(src, srcStride, dst, dstStride, width, height,
                                                    strength);
            return true;
        case 3:
            sharpenFrame<uint8_t, uint16_t, 3, 255>(src, srcStride, dst, dstStride, width, height,
                                                    strength);
            return true;
        case 4:
            sharpenFrame<uint8_t, uint16_t, 4, 255>(src, srcStride, dst, dstStride, width, height,
                                                    strength);
            return true;
        default:
            return false;
    }
}

bool sharpen10(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
               int height, int bytesPerPixel, int strength) {
    if (!validArguments(src, srcStride, dst, dstStride, width, height, bytesPerPixel)) {
        return false;
    }
    strength = std::clamp(strength, 0, 30);
    switch (bytesPerPixel) {
        case 2:
            sharpenFrame<uint16_t, uint32_t, 1, 1023>(src, srcStride, dst, dstStride, width, height,
                                                      strength);
            return true;
        case 6:
            sharpenFrame<uint16_t, uint32_t, 3, 1023>(src, srcStride, dst, dstStride, width, height,
                                                      strength);
            return true;
        case 8:
            sharpenFrame<uint16_t, uint32_t, 4, 1023>(src, srcStride, dst, dstStride, width, height,
                                                      strength);
            return true;
        default:
            return false;
    }
}

}  // namespace tavrin::imaging
