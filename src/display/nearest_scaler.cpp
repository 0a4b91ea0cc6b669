/*
 * Nearest-neighbour scaling of 8- and 24-bit images: NearestScaleTables maps each destination
 * column and row to a source column and row once per combination of sizes, and the scaler copies
 * pixels through those tables. Rows are stored counted from the source's bottom, so the copy also
 * flips the image vertically. scaleNearest8 and scaleNearest24 fit the scaled-routine signature
 * and take the tables through user1; when none are given, or they were built for other sizes, a
 * local set is built for that call.
 */
#include "display/nearest_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace tavrin::display {

namespace {

// Copies Bytes-sized pixels through the precomputed index tables: no
// floating point per pixel, one table look-up per column.
template <int Bytes>
int scaleNearest(uint8_t* dst, const uint8_t* src, const imaging::PixelRect& dstRect,
                 const imaging::PixelRect& srcRect, uint16_t dstBytesPerPixel,
                 uint16_t srcBytesPerPixel, uint32_t dstStride, uint32_t srcStride,
                 const void* user1) {
    // A pixel size other than the instantiation's returns 0 without writing, for example a 3-byte
    // picture handed to the 8-bit scaler.
    if (dstBytesPerPixel != Bytes || srcBytesPerPixel != Bytes) {
        return 0;
    }
    const int32_t dw = dstRect.width();
    const int32_t dh = dstRect.height();
    const int32_t sw = srcRect.width();
    const int32_t sh = srcRect.height();
    // An empty rectangle on either side also returns 0 before any table is read.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return 0;
    }
    const auto* given = static_cast<const NearestScaleTables*>(user1);
    NearestScaleTables local;
    const NearestScaleTables* tables = given;
    // Tables kept from an earlier frame are used only when all four sizes match; otherwise a local
    // set is built here and dropped when the call returns.
    if (tables == nullptr || !tables->fits(dw, dh, sw, sh)) {
        local.prepare(dw, dh, sw, sh);
        tables = &local;
    }
    const int32_t* columns = tables->columns().data();
    const int32_t* rows = tables->rows().data();
    for (int32_t i = 0; i < dh; ++i) {
        uint8_t* out = dst + static_cast<size_t>(dstRect.top + i) * dstStride +
                       static_cast<size_t>(dstRect.left) * Bytes;
        // rows[i] already counts from the source's bottom, so destination row 0 reads the last
        // source row of srcRect.
        const uint8_t* in = src + static_cast<size_t>(srcRect.top + rows[i]) * srcStride +
                            static_cast<size_t>(srcRect.left) * Bytes;
        for (int32_t j = 0; j < dw; ++j) {
            std::memcpy(out + static_cast<size_t>(j) * Bytes,
                        in + static_cast<size_t>(columns[j]) * Bytes, Bytes);
        }
    }
    return 1;
}

}  // namespace

float scaleRatio(int32_t sourceSize, int32_t destinationSize) {
    return static_cast<float>(static_cast<double>(sourceSize) /
                              static_cast<double>(destinationSize));
}

int32_t nearestSourceIndex(int32_t i, float ratio, int32_t size) {
    // The product of a 32-bit integer and a single-precision value is exact
    // in double precision for every size a frame can have.
    const double position = std::trunc(static_cast<double>(i) * static_cast<double>(ratio));
    // The negated test also sends a NaN position, such as 0 times an infinite ratio from a zero
    // destination size, to index 0.
    if (!(position > 0.0)) {
        return 0;
    }
    if (position >= static_cast<double>(size - 1)) {
        return size - 1;
    }
    return static_cast<int32_t>(position);
}

bool NearestScaleTables::fits(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth,
                              int32_t srcHeight) const {
    return dstWidth == dstWidth_ && dstHeight == dstHeight_ && srcWidth == srcWidth_ &&
           srcHeight == srcHeight_;
}

void NearestScaleTables::prepare(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth,
                                 int32_t srcHeight) {
    if (fits(dstWidth, dstHeight, srcWidth, srcHeight)) {
        return;
    }
    // Negative sizes are stored as 0, which leaves the tables empty.
    dstWidth_ = std::max(dstWidth, 0);
    dstHeight_ = std::max(dstHeight, 0);
    srcWidth_ = std::max(srcWidth, 0);
    srcHeight_ = std::max(srcHeight, 0);
    columns_.assign(static_cast<size_t>(dstWidth_), 0);
    rows_.assign(static_cast<size_t>(dstHeight_), 0);
    if (dstWidth_ == 0 || dstHeight_ == 0 || srcWidth_ == 0 || srcHeight_ == 0) {
        return;
    }
    const float rx = scaleRatio(srcWidth_, dstWidth_);
    const float ry = scaleRatio(srcHeight_, dstHeight_);
    for (int32_t j = 0; j < dstWidth_; ++j) {
        columns_[static_cast<size_t>(j)] = nearestSourceIndex(j, rx, srcWidth_);
    }
    for (int32_t i = 0; i < dstHeight_; ++i) {
        // Example: source height 4, destination 8, ratio 0.5: i from 0 to 7 gives source rows
        // 0,0,1,1,2,2,3,3, stored as 3,3,2,2,1,1,0,0.
        rows_[static_cast<size_t>(i)] = srcHeight_ - 1 - nearestSourceIndex(i, ry, srcHeight_);
    }
}

int scaleNearest8(uint8_t* dst, const uint8_t* src, const imaging::PixelRect& dstRect,
                  const imaging::PixelRect& srcRect, int32_t /*dstWidth*/, int32_t /*dstHeight*/,
                  int32_t /*srcWidth*/, int32_t /*srcHeight*/, uint16_t dstBytesPerPixel,
                  uint16_t srcBytesPerPixel, uint32_t dstStride, uint32_t srcStride,
                  const void* user1, const void* /*user2*/) {
    // Only user1 is passed on; widths and heights come from the two rectangles, not from the size
    // parameters.
    return scaleNearest<1>(dst, src, dstRect, srcRect, dstBytesPerPixel, srcBytesPerPixel,
                           dstStride, srcStride, user1);
}

int scaleNearest24(uint8_t* dst, const uint8_t* src, const imaging::PixelRect& dstRect,
                   const imaging::PixelRect& srcRect, int32_t /*dstWidth*/, int32_t /*dstHeight*/,
                   int32_t /*srcWidth*/, int32_t /*srcHeight*/, uint16_t dstBytesPerPixel,
                   uint16_t srcBytesPerPixel, uint32_t dstStride, uint32_t srcStride,
                   const void* user1, const void* /*user2*/) {
    return scaleNearest<3>(dst, src, dstRect, srcRect, dstBytesPerPixel, srcBytesPerPixel,
                           dstStride, srcStride, user1);
}

}  // namespace tavrin::display
