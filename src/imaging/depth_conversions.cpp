#include "imaging/depth_conversions.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixel_access.h"

namespace tavrin::imaging {

namespace {

using detail::loadWord;
using detail::RowOrder;
using detail::storeWord;

// A 10-bit value in a 16-bit word reduced to 8 bits.
inline uint8_t reduceWord(const uint8_t* p) {
    return static_cast<uint8_t>((p[1] << 6) | (p[0] >> 2));
}

// Runs rowFn over the rows when the depths are the expected ones.
template <typename RowFn>
int convert(uint16_t wantDst, uint16_t wantSrc, uint8_t* dst, const uint8_t* src,
            const PixelRect& rect, int32_t x, int32_t y, uint16_t dstBpp, uint16_t srcBpp,
            uint32_t dstStride, uint32_t srcStride, RowOrder order, RowFn rowFn) {
    if (dstBpp != wantDst || srcBpp != wantSrc) {
        return 0;
    }
    return detail::forEachRow(dst, src, rect, x, y, dstBpp, srcBpp, dstStride, srcStride, order,
                              rowFn);
}

void luma24Row(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        const uint32_t b = in[3 * i];
        const uint32_t g = in[3 * i + 1];
        const uint32_t r = in[3 * i + 2];
        out[i] = static_cast<uint8_t>(std::min<uint32_t>(255, (59 * g + 30 * r + 11 * b) / 100));
    }
}

void bgr32To24Row(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        out[3 * i] = in[4 * i];
        out[3 * i + 1] = in[4 * i + 1];
        out[3 * i + 2] = in[4 * i + 2];
    }
}

void words16To8Row(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        out[i] = reduceWord(in + 2 * i);
    }
}

template <int SrcBytes>
void wordsTo24Row(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        out[3 * i] = reduceWord(in + SrcBytes * i);
        out[3 * i + 1] = reduceWord(in + SrcBytes * i + 2);
        out[3 * i + 2] = reduceWord(in + SrcBytes * i + 4);
    }
}

void copy24Row(uint8_t* out, const uint8_t* in, int32_t width) {
    std::memcpy(out, in, static_cast<size_t>(width) * 3);
}

void swap24Row(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        const uint8_t b = in[3 * i];
        const uint8_t g = in[3 * i + 1];
        const uint8_t r = in[3 * i + 2];
        out[3 * i] = r;
        out[3 * i + 1] = g;
        out[3 * i + 2] = b;
    }
}

void invertFourth32Row(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        const uint8_t b = in[4 * i];
        const uint8_t g = in[4 * i + 1];
        const uint8_t r = in[4 * i + 2];
        const uint8_t a = in[4 * i + 3];
        out[4 * i] = b;
        out[4 * i + 1] = g;
        out[4 * i + 2] = r;
        out[4 * i + 3] = static_cast<uint8_t>(255 - a);
    }
}

// Words 0 to Channels - 1 of each pixel shifted left; with Swap words 0 and
// 2 exchange places; with a fourth word, that word becomes 0xFFFF.
template <int Words, int Shift, bool Swap>
void widenRow(uint8_t* out, const uint8_t* in, int32_t width) {
    constexpr int kBytes = 2 * Words;
    for (int32_t i = 0; i < width; ++i) {
        const uint8_t* p = in + kBytes * i;
        uint8_t* q = out + kBytes * i;
        if constexpr (Words == 1) {
            storeWord(q, static_cast<uint16_t>(loadWord(p) << Shift));
        } else {
            const uint16_t w0 = loadWord(p);
            const uint16_t w1 = loadWord(p + 2);
            const uint16_t w2 = loadWord(p + 4);
            storeWord(q, static_cast<uint16_t>((Swap ? w2 : w0) << Shift));
            storeWord(q + 2, static_cast<uint16_t>(w1 << Shift));
            storeWord(q + 4, static_cast<uint16_t>((Swap ? w0 : w2) << Shift));
            if constexpr (Words == 4) {
                storeWord(q + 6, 0xFFFF);
            }
        }
    }
}

}  // namespace

int lumaFrom24(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
               uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
               uint32_t srcStride, const void*, const void*) {
    return convert(1, 3, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, luma24Row);
}

int convert32To24(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                  uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                  uint32_t srcStride, const void*, const void*) {
    return convert(3, 4, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, bgr32To24Row);
}

int convert16To8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                 uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                 uint32_t srcStride, const void*, const void*) {
    return convert(1, 2, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, words16To8Row);
}

int convert16To8Reversed(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                         int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                         uint32_t dstStride, uint32_t srcStride, const void*, const void*) {
    return convert(1, 2, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Reversed, words16To8Row);
}

namespace {

int wordsTo24(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
              uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
              uint32_t srcStride, RowOrder order) {
    if (srcBytesPerPixel == 8) {
        return convert(3, 8, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                       srcStride, order, wordsTo24Row<8>);
    }
    return convert(3, 6, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, order, wordsTo24Row<6>);
}

}  // namespace

int convert48Or64To24(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                      int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                      uint32_t dstStride, uint32_t srcStride, const void*, const void*) {
    return wordsTo24(dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                     srcStride, RowOrder::Same);
}

int convert48Or64To24Reversed(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                              int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                              uint32_t dstStride, uint32_t srcStride, const void*, const void*) {
    return wordsTo24(dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                     srcStride, RowOrder::Reversed);
}

int copy24Reversed(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                   uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                   uint32_t srcStride, const void*, const void*) {
    return convert(3, 3, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Reversed, copy24Row);
}

int swapChannels24(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                   uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                   uint32_t srcStride, const void*, const void*) {
    return convert(3, 3, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, swap24Row);
}

int copy32InvertFourth(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                       int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                       uint32_t dstStride, uint32_t srcStride, const void*, const void*) {
    return convert(4, 4, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, invertFourth32Row);
}

int widen16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
            uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
            uint32_t srcStride, const void*, const void*) {
    return convert(2, 2, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, widenRow<1, 4, false>);
}

int widen48(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
            uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
            uint32_t srcStride, const void*, const void*) {
    return convert(6, 6, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, widenRow<3, 6, false>);
}

int widen64(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
            uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
            uint32_t srcStride, const void*, const void*) {
    return convert(8, 8, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, widenRow<4, 6, false>);
}

int widenSwap48(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                uint32_t srcStride, const void*, const void*) {
    return convert(6, 6, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, widenRow<3, 6, true>);
}

int widenSwap64(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                uint32_t srcStride, const void*, const void*) {
    return convert(8, 8, dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel, dstStride,
                   srcStride, RowOrder::Same, widenRow<4, 6, true>);
}

int copyRowsReversed(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t, int32_t y,
                     uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                     uint32_t srcStride, const void*, const void*) {
    const int32_t height = srcRect.height();
    if (dst == nullptr || src == nullptr || height <= 0 || srcRect.width() <= 0 ||
        dstBytesPerPixel != srcBytesPerPixel) {
        return 0;
    }
    const size_t bytes = std::min(dstStride, srcStride);
    if (dst == src) {
        // In place: exchange the rows instead of overwriting unread ones.
        if (dstStride != srcStride || y != srcRect.top) {
            return 0;
        }
        for (int32_t i = 0; i < height / 2; ++i) {
            uint8_t* a = dst + static_cast<size_t>(y + i) * dstStride;
            uint8_t* b = dst + static_cast<size_t>(srcRect.bottom - 1 - i) * srcStride;
            std::swap_ranges(a, a + bytes, b);
        }
        return 1;
    }
    for (int32_t i = 0; i < height; ++i) {
        std::memmove(dst + static_cast<size_t>(y + i) * dstStride,
                     src + static_cast<size_t>(srcRect.bottom - 1 - i) * srcStride, bytes);
    }
    return 1;
}

}  // namespace tavrin::imaging
