// Nearest-neighbour scaling with row reversal, from a picture into the
// display image of a preview window.
//
// For a destination of dw x dh pixels and a source of sw x sh pixels:
//   rx = sw / dw and ry = sh / dh, each rounded to single precision;
//   destination memory row i, column j takes the source pixel of memory row
//   sh - 1 - trunc(i * ry), column trunc(j * rx), both indices clamped to
//   the source.
// The display image is drawn bottom-up, so the reversal puts the picture's
// memory row 0 (its top row) at the top of the window.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/pixel_routine.h"

namespace tavrin::display {

// The nearest source index of destination index i for a ratio already
// rounded to single precision: trunc(i * ratio) clamped to 0 .. size - 1.
int32_t nearestSourceIndex(int32_t i, float ratio, int32_t size);

// Single-precision ratio source / destination of one axis.
float scaleRatio(int32_t sourceSize, int32_t destinationSize);

// The source column and source memory row of every destination column and
// row, for one pair of rectangle sizes. Columns are counted from the source
// rectangle's left edge; rows are the reversed rows counted from its top
// (rectangle height - 1 - trunc(i * ry)). Built once per size and reused for
// every frame of that size.
class NearestScaleTables {
  public:
    // Rebuilds the tables when the sizes differ from those they hold.
    void prepare(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight);
    bool fits(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight) const;

    const std::vector<int32_t>& columns() const { return columns_; }
    const std::vector<int32_t>& rows() const { return rows_; }

  private:
    int32_t dstWidth_ = 0;
    int32_t dstHeight_ = 0;
    int32_t srcWidth_ = 0;
    int32_t srcHeight_ = 0;
    std::vector<int32_t> columns_;
    std::vector<int32_t> rows_;
};

// Scaling routines for ImageBuffer::ApplyScaled: the source rectangle is
// scaled into the destination rectangle (whole images when ApplyScaled was
// given no rectangles). user1 may point to NearestScaleTables prepared for
// these rectangle sizes; otherwise the tables are built for this call.
// Return 1, or 0 without writing when the bytes per pixel are not 1 (8-bit
// routine) or 3 (24-bit routine) on both sides.
int scaleNearest8(uint8_t* dst, const uint8_t* src, const imaging::PixelRect& dstRect,
                  const imaging::PixelRect& srcRect, int32_t dstWidth, int32_t dstHeight,
                  int32_t srcWidth, int32_t srcHeight, uint16_t dstBytesPerPixel,
                  uint16_t srcBytesPerPixel, uint32_t dstStride, uint32_t srcStride,
                  const void* user1, const void* user2);

int scaleNearest24(uint8_t* dst, const uint8_t* src, const imaging::PixelRect& dstRect,
                   const imaging::PixelRect& srcRect, int32_t dstWidth, int32_t dstHeight,
                   int32_t srcWidth, int32_t srcHeight, uint16_t dstBytesPerPixel,
                   uint16_t srcBytesPerPixel, uint32_t dstStride, uint32_t srcStride,
                   const void* user1, const void* user2);

}  // namespace tavrin::display
