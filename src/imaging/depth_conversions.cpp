#include "imaging/depth_conversions.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixel_access.h"
#include "imaging/vector_shuffle.h"

namespace tavrin::imaging {

namespace {

using detail::loadWord;
using detail::RowOrder;
using detail::storeWord;

// A 10-bit value in a 16-bit word reduced to 8 bits.
inline uint8_t reduceWord(const uint8_t* p) {
    return static_cast<uint8_t>((p[1] << 6) | (p[0] >> 2));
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

// Four pixels at a time: 16 bytes are read, the first 12 (four pixels) put
// in R, G, B order and the last 4 left as they were, and all 16 written. The
// next four pixels' write covers those 4, and since they are written back
// unchanged the next read finds them intact even when out is in.
void swap24Row(uint8_t* out, const uint8_t* in, int32_t width) {
    using Bytes = uint8_t __attribute__((vector_size(16)));
    const Bytes order = {2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15};
    int32_t i = 0;
    for (; i + 6 <= width; i += 4) {  // 16 bytes from pixel i stay inside the row
        Bytes pixels;
        std::memcpy(&pixels, in + 3 * i, sizeof pixels);
        pixels = TAVRIN_SHUFFLE(pixels, order);
        std::memcpy(out + 3 * i, &pixels, sizeof pixels);
    }
    for (; i < width; ++i) {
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

using RowFunction = void (*)(uint8_t* out, const uint8_t* in, int32_t width);

// A source depth, in bytes per pixel, and the row function that reads it.
template <uint16_t BytesPerPixel, RowFunction Row>
struct From {
    static constexpr uint16_t kBytesPerPixel = BytesPerPixel;
    static constexpr RowFunction kRow = Row;
};

// The one shape of every conversion below. When the destination has
// DstBytes per pixel and the source the depth of one of the Sources (each a
// From), that source's row function runs over the rows in Order; any other
// pair of depths is refused with 0 and nothing is written.
template <uint16_t DstBytes, RowOrder Order, typename... Sources>
int convertRows(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                uint32_t srcStride, const void* /*user1*/, const void* /*user2*/) {
    if (dstBytesPerPixel != DstBytes) {
        return 0;
    }
    int result = 0;
    // The first source whose depth matches runs; its row function is a
    // constant here, so the walk over the rows is compiled with it inlined.
    static_cast<void>(
        ((srcBytesPerPixel == Sources::kBytesPerPixel &&
          (result = detail::forEachRow(dst, src, srcRect, x, y, dstBytesPerPixel, srcBytesPerPixel,
                                       dstStride, srcStride, Order, Sources::kRow),
           true)) ||
         ...));
    return result;
}

}  // namespace

constinit const PixelRoutine lumaFrom24 = convertRows<1, RowOrder::Same, From<3, luma24Row>>;
constinit const PixelRoutine convert32To24 = convertRows<3, RowOrder::Same, From<4, bgr32To24Row>>;
constinit const PixelRoutine convert16To8 = convertRows<1, RowOrder::Same, From<2, words16To8Row>>;
constinit const PixelRoutine convert16To8Reversed =
    convertRows<1, RowOrder::Reversed, From<2, words16To8Row>>;
constinit const PixelRoutine convert48Or64To24 =
    convertRows<3, RowOrder::Same, From<8, wordsTo24Row<8>>, From<6, wordsTo24Row<6>>>;
constinit const PixelRoutine convert48Or64To24Reversed =
    convertRows<3, RowOrder::Reversed, From<8, wordsTo24Row<8>>, From<6, wordsTo24Row<6>>>;
constinit const PixelRoutine copy24Reversed =
    convertRows<3, RowOrder::Reversed, From<3, copy24Row>>;
constinit const PixelRoutine swapChannels24 = convertRows<3, RowOrder::Same, From<3, swap24Row>>;
constinit const PixelRoutine copy32InvertFourth =
    convertRows<4, RowOrder::Same, From<4, invertFourth32Row>>;
constinit const PixelRoutine widen16 =
    convertRows<2, RowOrder::Same, From<2, widenRow<1, 4, false>>>;
constinit const PixelRoutine widen48 =
    convertRows<6, RowOrder::Same, From<6, widenRow<3, 6, false>>>;
constinit const PixelRoutine widen64 =
    convertRows<8, RowOrder::Same, From<8, widenRow<4, 6, false>>>;
constinit const PixelRoutine widenSwap48 =
    convertRows<6, RowOrder::Same, From<6, widenRow<3, 6, true>>>;
constinit const PixelRoutine widenSwap64 =
    convertRows<8, RowOrder::Same, From<8, widenRow<4, 6, true>>>;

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
