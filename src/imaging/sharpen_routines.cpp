#include "imaging/sharpen_routines.h"

#include <algorithm>

namespace tavrin::imaging {

namespace {

// Maps channels 0..2 of pixels [from, to) of a row through the table of
// MaxValue + 1 entries; a sample above MaxValue looks up the last entry.
template <typename Sample, int Channels, int MaxValue>
void mapPixels(Sample* row, int from, int to, const Sample* table) {
    for (int x = from; x < to; ++x) {
        Sample* p = row + static_cast<size_t>(x) * Channels;
        for (int c = 0; c < std::min(Channels, 3); ++c) {
            p[c] = table[std::min<int>(p[c], MaxValue)];
        }
    }
}

// The 4 x 4 box sum is separable: a running sum of four rows per sample column (one row added,
// one dropped per output row), then four columns of those sums added per output sample. The
// frame is worked in column tiles so that the column sums live on the stack.
//
// Sample: the stored sample type. Sum: wide enough for four rows of samples.
// Channels: samples per pixel. MaxValue: top of the output range.
template <typename Sample, typename Sum, int Channels, int MaxValue>
void sharpenFrame(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                  int height, int strength, const Sample* table) {
    auto srcRow = [&](int r) {
        return reinterpret_cast<const Sample*>(src + static_cast<size_t>(r) * srcStride);
    };
    auto dstRow = [&](int r) {
        return reinterpret_cast<Sample*>(dst + static_cast<size_t>(r) * dstStride);
    };
    if (width < 5 || height < 5) {
        // No interior: the whole frame is border.
        if (table != nullptr) {
            for (int r = 0; r < height; ++r) {
                mapPixels<Sample, Channels, MaxValue>(dstRow(r), 0, width, table);
            }
        }
        return;
    }
    if (table != nullptr) {
        // The border keeps its values, which the table then maps like every other value.
        for (int r : {0, 1, height - 2, height - 1}) {
            mapPixels<Sample, Channels, MaxValue>(dstRow(r), 0, width, table);
        }
        for (int r = 2; r <= height - 3; ++r) {
            mapPixels<Sample, Channels, MaxValue>(dstRow(r), 0, 2, table);
            mapPixels<Sample, Channels, MaxValue>(dstRow(r), width - 2, width, table);
        }
    }

    constexpr int kTile = 256 * Channels;  // output samples per tile, whole pixels
    constexpr int kSpan = kTile + 3 * Channels;
    Sum columnSums[kSpan];
    Sample sharpened[kTile];
    // Samples are taken at most MaxValue (a 16-bit word above 1023 counts as 1023), so every
    // intermediate stays within 16 bits: four rows sum to at most 4092, sixteen samples to
    // 16368, and |strength * (o - m)| is at most 30690. The arithmetic runs on 16-bit lanes.
    using Work = int16_t;
    const auto s = static_cast<Work>(strength);
    auto in = [](Sample v) {
        if constexpr (sizeof(Sample) == 1) {
            return v;
        } else {
            return std::min<Sample>(v, MaxValue);
        }
    };
    constexpr auto kAll = static_cast<Sample>(~Sample{0});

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
                columnSums[j] = static_cast<Sum>(in(r0[j]) + in(r1[j]) + in(r2[j]) + in(r3[j]));
            }
        }
        for (int r = 2; r <= height - 3; ++r) {
            if (r > 2) {
                const Sample* added = srcRow(r + 1) + first;
                const Sample* dropped = srcRow(r - 3) + first;
                for (int j = 0; j < span; ++j) {
                    columnSums[j] = static_cast<Sum>(columnSums[j] + in(added[j]) - in(dropped[j]));
                }
            }
            const Sample* original = srcRow(r) + tileBegin;
            Sample* out = dstRow(r) + tileBegin;
            auto sharpenedAt = [&](int k) {
                const auto box =
                    static_cast<Work>(columnSums[k] + columnSums[k + Channels] +
                                      columnSums[k + 2 * Channels] + columnSums[k + 3 * Channels]);
                const auto o = static_cast<Work>(in(original[k]));
                const auto difference = static_cast<Work>(o - (box >> 4));
                const auto correction = static_cast<Work>(static_cast<Work>(s * difference) / 10);
                return static_cast<Sample>(
                    std::clamp<Work>(static_cast<Work>(o + correction), 0, MaxValue));
            };
            // The tile starts on a pixel boundary, so k % Channels is the channel; a fourth
            // channel is left as it is.
            if (table == nullptr && Channels == 4) {
                // Whole runs of 16 samples take the channel pattern from a constant mask.
                static constexpr Sample kFourth[16] = {0, 0, 0, kAll, 0, 0, 0, kAll,
                                                       0, 0, 0, kAll, 0, 0, 0, kAll};
                int k = 0;
                for (; k + 16 <= count; k += 16) {
                    for (int j = 0; j < 16; ++j) {
                        const Sample current = out[k + j];
                        const Sample value = sharpenedAt(k + j);
                        out[k + j] = static_cast<Sample>(
                            (current & kFourth[j]) | (value & static_cast<Sample>(~kFourth[j])));
                    }
                }
                for (; k < count; ++k) {
                    const Sample current = out[k];
                    const Sample value = sharpenedAt(k);
                    out[k] = (k & 3) == 3 ? current : value;
                }
            } else if (table == nullptr) {
                for (int k = 0; k < count; ++k) {
                    out[k] = sharpenedAt(k);
                }
            } else {
                for (int k = 0; k < count; ++k) {
                    sharpened[k] = sharpenedAt(k);
                }
                for (int k = 0; k < count; ++k) {
                    if (Channels != 4 || (k & 3) != 3) {
                        out[k] = table[sharpened[k]];
                    }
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
              int height, int bytesPerPixel, int strength, const uint8_t* thenTable) {
    if (!validArguments(src, srcStride, dst, dstStride, width, height, bytesPerPixel)) {
        return false;
    }
    strength = std::clamp(strength, 0, 30);
    switch (bytesPerPixel) {
        case 1:
            sharpenFrame<uint8_t, uint16_t, 1, 255>(src, srcStride, dst, dstStride, width, height,
                                                    strength, thenTable);
            return true;
        case 3:
            sharpenFrame<uint8_t, uint16_t, 3, 255>(src, srcStride, dst, dstStride, width, height,
                                                    strength, thenTable);
            return true;
        case 4:
            sharpenFrame<uint8_t, uint16_t, 4, 255>(src, srcStride, dst, dstStride, width, height,
                                                    strength, thenTable);
            return true;
        default:
            return false;
    }
}

bool sharpen10(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
               int height, int bytesPerPixel, int strength, const uint16_t* thenTable) {
    if (!validArguments(src, srcStride, dst, dstStride, width, height, bytesPerPixel)) {
        return false;
    }
    strength = std::clamp(strength, 0, 30);
    switch (bytesPerPixel) {
        case 2:
            sharpenFrame<uint16_t, uint16_t, 1, 1023>(src, srcStride, dst, dstStride, width, height,
                                                      strength, thenTable);
            return true;
        case 6:
            sharpenFrame<uint16_t, uint16_t, 3, 1023>(src, srcStride, dst, dstStride, width, height,
                                                      strength, thenTable);
            return true;
        case 8:
            sharpenFrame<uint16_t, uint16_t, 4, 1023>(src, srcStride, dst, dstStride, width, height,
                                                      strength, thenTable);
            return true;
        default:
            return false;
    }
}

}  // namespace tavrin::imaging
