// Bayer demosaic: the raw mosaic to B, G, R pixels.
//
// Each output pixel (r, x) is the colour at the centre of the 2 x 2 block
// whose lower-right sample is raw (r, x): green is the mean of the block's
// two greens, red and blue are bilinear in their own sites (weights 9, 3, 3,
// 1 over the four nearest), then scaled by the red or blue gain. The mosaic
// phase comes from the Bayer mode; for the four modes, rows 0 and 1 are:
//
//   mode 0    mode 1    mode 2    mode 3
//   G B ..    R G ..    B G ..    G R ..
//   R G ..    G B ..    G R ..    B G ..
//
// A frame is done in two calls over the same buffers: the interior pass
// (rows and columns 2 to size - 3, every neighbour read directly) and the
// border pass (the two outer rows and columns on each side, where a
// neighbour outside the frame is replaced by the sample four rows or columns
// further in, which has the same colour). The source rectangle is the frame:
// phases and borders are counted from its top-left sample.
//
// The routines take a DemosaicParams through user1 and return 0 without
// writing when it is missing, when source and destination are the same
// memory or when the depths do not fit: 8-bit routines need 1-byte samples
// and 3- or 4-byte pixels, 16-bit routines 2-byte samples and 6- or 8-byte
// pixels. Only the first three bytes (words) of a pixel are written.
//
// The routines are compiled for each vector instruction set of
// VectorLevel; the four below run the widest one this processor runs,
// chosen once when the library is loaded. Every level writes the same bytes.
#pragma once

#include <cstdint>

#include "imaging/cpu_features.h"
#include "imaging/pixel_routine.h"

namespace tavrin::imaging {

struct DemosaicParams {
    int32_t bayerMode = 1;    // 0 to 3: bit 0 the row phase, bit 1 the column phase
    int32_t redGain = 100;    // percent, 0 to 800 (values outside are clamped)
    int32_t greenGain = 100;  // carried, not applied
    int32_t blueGain = 100;
};

// Integer gain factor trunc(percent x 1.28) for a percent clamped to 0..800;
// 100 % gives 128.
int32_t demosaicGainFactor(int32_t percent);

// 8-bit samples to bytes B, G, R, each min(255, value).
int demosaicInterior8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                      int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                      uint32_t dstStride, uint32_t srcStride, const void* user1, const void* user2);
int demosaicBorder8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                    int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                    uint32_t dstStride, uint32_t srcStride, const void* user1, const void* user2);

// 16-bit little-endian samples (10 significant bits) to words B, G, R, each
// min(1023, value).
int demosaicInterior16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                       int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                       uint32_t dstStride, uint32_t srcStride, const void* user1,
                       const void* user2);
int demosaicBorder16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                     int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                     uint32_t dstStride, uint32_t srcStride, const void* user1, const void* user2);

// The four routines compiled for one vector level.
struct DemosaicRoutines {
    PixelRoutine interior8;
    PixelRoutine border8;
    PixelRoutine interior16;
    PixelRoutine border16;
};

// The routines of level; null when this processor cannot run it.
const DemosaicRoutines* demosaicRoutines(VectorLevel level);

}  // namespace tavrin::imaging
