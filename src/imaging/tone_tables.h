#pragma once

#include <array>
#include <cstdint>

namespace tavrin::imaging {

// Lookup tables of the tone adjustments. The 8-bit form maps channel values 0..255, the
// 10-bit form maps 0..1023 (values held in 16-bit words). Every table is built in double
// precision exactly as the adjustment defines it, so applying it is bit-exact.
using ToneTable8 = std::array<uint8_t, 256>;
using ToneTable10 = std::array<uint16_t, 1024>;

// Parameter values at which a tone stage is skipped by the pipeline.
inline constexpr int kGammaIdentity = 100;

// Gamma curve for parameter 0..200 (100 = exponent 1.0, which the pipeline skips because the
// curve then shifts values by one). Values outside the range are clamped to it.
ToneTable8 gammaTable8(int gamma);
ToneTable10 gammaTable10(int gamma);

// Contrast curve for parameter -127..127: a positive value stretches [c, max - c] over the
// full range, a negative value compresses the range towards the middle. The 10-bit form takes
// the value already scaled for the frame's depth (see contrastValueFor10Bit).
ToneTable8 contrastTable8(int contrast);
ToneTable10 contrastTable10(int scaledContrast);

// The 10-bit contrast value for a colour-mode index: the 16-bit mosaic mode scales the
// parameter by 4, the 48- and 64-bit modes use it unscaled. Clamped to a usable range.
int contrastValueFor10Bit(int contrast, bool monochromeMosaic);

// Brightness for parameter -255..255: multiplies each value by 1 + b * 10 / 255 (b > 0) or
// 1 - |b| / 255 (b < 0), truncates and clamps to the depth's range.
ToneTable8 brightnessTable8(int brightness);
ToneTable10 brightnessTable10(int brightness);

}  // namespace tavrin::imaging
