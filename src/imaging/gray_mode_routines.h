#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin::imaging {

// Per-site gains (1/128 units, 128 = unity) and offsets of the monochrome "Bayer convert" mode.
// The four sites are named by mosaic phase: Green1 (0, 0), Red (0, 1), Blue (1, 0),
// Green2 (1, 1), where the phase of sample (r, x) is ((r + a) mod 2, (x + b) mod 2) with a = bit
// 0 and b = bit 1 of the Bayer mode.
struct GraySiteValues {
    int red = 0;
    int green1 = 0;
    int green2 = 0;
    int blue = 0;
};

struct GrayAdjustment {
    int bayerMode = 0;
    GraySiteValues gains{128, 128, 128, 128};
    GraySiteValues offsets{};
};

// Range of gains the routine accepts: the automatic gray gain stores its results without a
// range check (they can exceed 255), so the routine honours anything up to this bound and
// clamps beyond it; offsets are clamped to -255..255.
inline constexpr int kMaxGrayGain = 32767;

// Gray gains and offsets on an 8-bit mosaic, in place: each sample s at a site with gain g and
// offset o becomes min(255, max(0, ((s * g) >> 7) + o)).
// Returns false, touching nothing, for a null pointer, a non-positive size or a short stride.
bool applyGrayGains(uint8_t* pixels, size_t stride, int width, int height,
                    const GrayAdjustment& adjustment);

}  // namespace tavrin::imaging
