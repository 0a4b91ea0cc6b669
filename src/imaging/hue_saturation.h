#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin::imaging {

// Hue rotation and saturation scaling of B, G, R pixels, in place.
//
// hue: -360..360, of which only the low 8 bits count (256 steps to a full turn of six colour
// sectors). saturation: -255..255 (clamped); the chroma of a pixel is scaled by
// (256 + saturation) / 256, limited so that no channel leaves the range. The lightness
// (max + min) of every pixel is kept, and a gray pixel (B = G = R) keeps its value under any
// hue and saturation. A fourth channel is never touched.
//
// The routine keeps no state between calls: its tables (reciprocals of the chroma, and for 8
// bits the sector fractions they give) are compile-time constants, and the saturation enters
// by arithmetic, so any number of pipelines may run it at once with their own settings.
//
// 8-bit form: bytesPerPixel 3 or 4, channels 0..255.
// 10-bit form: 16-bit words, bytesPerPixel 6 or 8, channels 0..1023 (larger words are taken as
// 1023). It is the 8-bit form carried over to 10 bits: lightness sums up to 2046, sector
// fractions in 1023 steps, and the hue shift of the 8-bit form scaled from 255 to 1023 steps
// per sector, so a pixel whose channels are multiples of 4 comes out as four times the 8-bit
// result up to rounding.
//
// thenTable (256 or 1024 entries, may be null): each channel written is mapped through it, the
// same as a table pass over the frame afterwards but without reading the frame again. The
// pipeline passes the tone table of the stages that follow.
//
// Returns false, touching nothing, for a null pointer, a non-positive size, an unsupported
// pixel size or a stride shorter than a row.
bool hueSaturation8(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                    int hue, int saturation, const uint8_t* thenTable = nullptr);
bool hueSaturation10(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                     int hue, int saturation, const uint16_t* thenTable = nullptr);

}  // namespace tavrin::imaging
