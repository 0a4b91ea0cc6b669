#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavrin::imaging {

// Maps every sample of a frame through a table, in place. The routines touch the first three
// channels of a pixel (or the single sample of a one-channel frame) and leave a fourth channel
// alone.
//
// 8-bit form: bytesPerPixel 1, 3 or 4; table of 256 entries.
// 10-bit form: 16-bit words, bytesPerPixel 2, 6 or 8; table of 1024 entries. A word above 1023
// (which no routine produces) is looked up as 1023.
//
// Returns false, touching nothing, for a null pointer, a non-positive size, an unsupported
// pixel size or a stride shorter than a row.
bool applyLookup8(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                  const uint8_t* table);
bool applyLookup10(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                   const uint16_t* table);

// An 8-bit table that is a clamped scaling, v -> min(255, v * whole + ((v * fraction) >> 16)).
// Applying it by arithmetic runs on whole vectors, where a lookup takes one load per sample.
struct ScaleTable8 {
    int whole = 1;
    int fraction = 0;  // 0..65535
};

// The scaling that gives every entry of a 256-entry table exactly, if there is one. Most
// brightness tables are such scalings; a few are not, because their factor is rounded once
// more in the products of the table.
std::optional<ScaleTable8> exactScaleOf(const uint8_t* table);

// The same as applyLookup8 with the table the scaling reproduces. Faster than the lookup for
// 1- and 3-byte pixels; with 4-byte pixels the skipped fourth byte makes the lookup faster.
bool applyScale8(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                 const ScaleTable8& scale);

}  // namespace tavrin::imaging
