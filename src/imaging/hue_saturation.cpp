#include "imaging/hue_saturation.h"

#include <algorithm>
#include <array>

namespace tavrin::imaging {

namespace {

// Reciprocals of the chroma: entry i is (max << 16) / i, entry 0 is 0, so that
// (reciprocal[delta] * d + 0x8000) >> 16 is d / delta in steps of 1 / max.
template <int Max>
constexpr std::array<uint32_t, Max + 1> makeReciprocals() {
    std::array<uint32_t, Max + 1> table{};
    for (int i = 1; i <= Max; ++i) {
        table[i] = (static_cast<uint32_t>(Max) << 16) / static_cast<uint32_t>(i);
    }
    return table;
}

constexpr auto kReciprocals8 = makeReciprocals<255>();
constexpr auto kReciprocals10 = makeReciprocals<1023>();

// Sector fractions of the 8-bit form: entry delta * 256 + d (d <= delta) is
// (reciprocal[delta] * d + 0x8000) >> 16, so that a pixel needs one byte load instead of a
// 32-bit multiply. 64 KiB, computed at compile time.
constexpr std::array<uint8_t, 65536> makeSectorFractions8() {
    std::array<uint8_t, 65536> table{};
    for (uint32_t delta = 1; delta <= 255; ++delta) {
        for (uint32_t d = 0; d <= delta; ++d) {
            table[delta * 256 + d] =
                static_cast<uint8_t>((kReciprocals8[delta] * d + 0x8000) >> 16);
        }
    }
    return table;
}

constexpr auto kSectorFractions8 = makeSectorFractions8();

// The hue parameter as whole sectors (0..5) and a fraction of a sector in 1/255 steps.
// Its low 8 bits times 6 are a turn in 1536 steps; two sectors of 512 steps are mapped onto
// two sectors of 510 so that the turn has 1530 = 6 * 255 steps.
struct HueShift {
    int sectors;
    int fraction;
};

HueShift hueShift8(int hue) {
    const int h6 = (hue & 0xFF) * 6;
    const int step = ((h6 + 256) >> 9) % 3;
    int fraction = h6 % 512;
    if (fraction >= 256) {
        fraction -= 512;
    }
    int total = 510 * step + fraction;
    if (total < 0) {
        total += 1530;
    } else if (total >= 1530) {
        total -= 1530;
    }
    return {total / 255, total % 255};
}

// The 10-bit form keeps the whole sectors and scales the fraction from 255 to 1023 steps.
template <int Max>
HueShift hueShift(int hue) {
    HueShift shift = hueShift8(hue);
    if constexpr (Max != 255) {
        shift.fraction = (shift.fraction * Max + 127) / 255;
    }
    return shift;
}

constexpr int kBlock = 128;

// All ones when the condition holds, else 0: selections by masks keep the loops free of
// branches so that they vectorise.
inline int mask(bool condition) {
    return -static_cast<int>(condition);
}

inline int16_t mask16(bool condition) {
    return static_cast<int16_t>(-static_cast<int16_t>(condition));
}

// Both forms compute, per pixel:
//  1. the sector of the colour hexagon and the position d in it: red maximal: sector 1,
//     d = g - b; else green maximal: sector 3, d = b - r; else blue: sector 5, d = r - g; a
//     negative d moves one sector back and adds the chroma delta = max - min to d;
//  2. the new chroma c = min(delta * (256 + saturation) / 256 rounded, fold(max + min)), where
//     the fold keeps every channel within range, and the new extremes
//     (max + min -/+ c) / 2;
//  3. the fraction of the sector d / delta in 1/Max steps, moved by the hue shift;
//  4. the colour rebuilt at the shifted position, t being the fraction times the new spread:
//
//   sector  colour run          blue        green       red
//   0       magenta to red      max - t     min         max
//   1       red to yellow       min         min + t     max
//   2       yellow to green     min         max         max - t
//   3       green to cyan       min + t     max         min
//   4       cyan to blue        max         max - t     min
//   5       blue to magenta     max         min         min + t

// ---- 8-bit form: every value fits 16-bit lanes -----------------------------------------------

struct NarrowBlock {
    int16_t blue[kBlock];
    int16_t green[kBlock];
    int16_t red[kBlock];
    int16_t minimum[kBlock];
    int16_t delta[kBlock];
    int16_t sector[kBlock];
    uint16_t position[kBlock];  // delta * 256 + d, the index of the sector fraction
    int16_t fraction[kBlock];
};

void transformNarrow(NarrowBlock& k, int count, HueShift shift, int chromaScale) {
    const auto scale4 = static_cast<int16_t>((chromaScale - 256) * 4);
    for (int i = 0; i < count; ++i) {
        const int16_t b = k.blue[i];
        const int16_t g = k.green[i];
        const int16_t r = k.red[i];
        const int16_t mx = std::max(r, std::max(g, b));
        const int16_t mn = std::min(r, std::min(g, b));
        const auto delta = static_cast<int16_t>(mx - mn);
        const int16_t redMax = mask16((r >= g) & (r >= b));
        const auto greenMax = static_cast<int16_t>(~redMax & mask16(g >= b));
        const auto blueMax = static_cast<int16_t>(~redMax & ~greenMax);
        auto sector = static_cast<int16_t>((1 & redMax) | (3 & greenMax) | (5 & blueMax));
        auto d =
            static_cast<int16_t>(((g - b) & redMax) | ((b - r) & greenMax) | ((r - g) & blueMax));
        const int16_t negative = mask16(d < 0);
        sector = static_cast<int16_t>(sector - (1 & negative));
        d = static_cast<int16_t>(d + (delta & negative));
        k.minimum[i] = mn;
        k.delta[i] = delta;
        k.sector[i] = sector;
        k.position[i] = static_cast<uint16_t>((delta << 8) | d);
    }
    for (int i = 0; i < count; ++i) {
        k.fraction[i] = kSectorFractions8[k.position[i]];
    }
    for (int i = 0; i < count; ++i) {
        const int16_t mn = k.minimum[i];
        const int16_t delta = k.delta[i];
        const auto lightness = static_cast<int16_t>(2 * mn + delta);
        const auto fold = std::min(lightness, static_cast<int16_t>(511 - lightness));
        // (delta * (256 + S) + 128) >> 8 = delta + ((delta * S / 128 rounded down) + 1) >> 1,
        // and delta * S / 128 is the high half of (delta << 7) * (S << 2): 16-bit lanes.
        const auto shifted = static_cast<int16_t>(delta << 7);
        const auto high = static_cast<int16_t>((int32_t{shifted} * int32_t{scale4}) >> 16);
        const auto chroma = static_cast<int16_t>(delta + ((high + 1) >> 1));
        const int16_t c = std::min(chroma, fold);
        const auto newMin = static_cast<int16_t>((lightness - c) >> 1);
        const auto newMax = static_cast<int16_t>((lightness + c) >> 1);
        const auto spread = static_cast<int16_t>(newMax - newMin);

        auto fraction = static_cast<int16_t>(k.fraction[i] + shift.fraction);
        auto sector = static_cast<int16_t>(k.sector[i] + shift.sectors);
        const int16_t wrap = mask16(fraction >= 255);
        fraction = static_cast<int16_t>(fraction - (255 & wrap));
        sector = static_cast<int16_t>(sector + (1 & wrap));
        sector = static_cast<int16_t>(sector - (6 & mask16(sector >= 6)));

        // spread * fraction + 128 <= 255 * 254 + 128 fits 16 unsigned bits.
        const auto product = static_cast<uint16_t>(spread * fraction);
        const auto t = static_cast<int16_t>(static_cast<uint16_t>(product + 128) >> 8);
        const int16_t s0 = mask16(sector == 0);
        const int16_t s1 = mask16(sector == 1);
        const int16_t s2 = mask16(sector == 2);
        const int16_t s3 = mask16(sector == 3);
        const int16_t s4 = mask16(sector == 4);
        const int16_t s5 = mask16(sector == 5);
        k.blue[i] = static_cast<int16_t>(newMin + (spread & (s0 | s4 | s5)) + (t & s3) - (t & s0));
        k.green[i] = static_cast<int16_t>(newMin + (spread & (s2 | s3 | s4)) + (t & s1) - (t & s4));
        k.red[i] = static_cast<int16_t>(newMin + (spread & (s0 | s1 | s2)) + (t & s5) - (t & s2));
    }
}

// ---- 10-bit form: 32-bit lanes -------------------------------------------------------------

struct WideBlock {
    int blue[kBlock];
    int green[kBlock];
    int red[kBlock];
    int delta[kBlock];
    int reciprocal[kBlock];
};

void transformWide(WideBlock& block, int count, HueShift shift, int chromaScale) {
    constexpr int Max = 1023;
    constexpr int Bits = 10;
    for (int i = 0; i < count; ++i) {
        const int b = block.blue[i];
        const int g = block.green[i];
        const int r = block.red[i];
        const int mx = std::max(r, std::max(g, b));
        const int mn = std::min(r, std::min(g, b));
        block.delta[i] = mx - mn;
    }
    for (int i = 0; i < count; ++i) {
        block.reciprocal[i] = static_cast<int>(kReciprocals10[block.delta[i]]);
    }
    for (int i = 0; i < count; ++i) {
        const int b = block.blue[i];
        const int g = block.green[i];
        const int r = block.red[i];
        const int delta = block.delta[i];
        const int mx = std::max(r, std::max(g, b));
        const int mn = mx - delta;

        const int redMax = mask((r >= g) & (r >= b));
        const int greenMax = ~redMax & mask(g >= b);
        const int blueMax = ~redMax & ~greenMax;
        int sector = (1 & redMax) | (3 & greenMax) | (5 & blueMax);
        int d = ((g - b) & redMax) | ((b - r) & greenMax) | ((r - g) & blueMax);
        const int negative = mask(d < 0);
        sector -= 1 & negative;
        d += delta & negative;

        const int lightness = mx + mn;
        const int fold = std::min(lightness, 2 * Max + 1 - lightness);
        const int chroma = std::min((delta * chromaScale + 128) >> 8, fold);
        const int newMin = (lightness - chroma) >> 1;
        const int newMax = (lightness + chroma) >> 1;
        const int spread = newMax - newMin;

        int fraction = ((block.reciprocal[i] * d + 0x8000) >> 16) + shift.fraction;
        sector += shift.sectors;
        const int wrap = mask(fraction >= Max);
        fraction -= Max & wrap;
        sector += 1 & wrap;
        sector -= 6 & mask(sector >= 6);

        const int t = (spread * fraction + (1 << (Bits - 1))) >> Bits;
        const int s0 = mask(sector == 0);
        const int s1 = mask(sector == 1);
        const int s2 = mask(sector == 2);
        const int s3 = mask(sector == 3);
        const int s4 = mask(sector == 4);
        const int s5 = mask(sector == 5);
        block.blue[i] = newMin + (spread & (s0 | s4 | s5)) + (t & s3) - (t & s0);
        block.green[i] = newMin + (spread & (s2 | s3 | s4)) + (t & s1) - (t & s4);
        block.red[i] = newMin + (spread & (s0 | s1 | s2)) + (t & s5) - (t & s2);
    }
}

// ---- Frames --------------------------------------------------------------------------------

// Runs of up to kBlock pixels are split into channel arrays, transformed, and written back,
// through the table when one is given.
template <typename Sample, int Channels, int Max, typename Block, typename Transform>
void hueSaturationFrame(uint8_t* pixels, size_t stride, int width, int height, int hue,
                        int saturation, const Sample* table, Transform transform) {
    const HueShift shift = hueShift<Max>(hue);
    const int chromaScale = std::clamp(saturation, -255, 255) + 256;
    Block block;
    for (int r = 0; r < height; ++r) {
        Sample* row = reinterpret_cast<Sample*>(pixels + static_cast<size_t>(r) * stride);
        for (int x0 = 0; x0 < width; x0 += kBlock) {
            const int count = std::min(kBlock, width - x0);
            Sample* p = row + static_cast<size_t>(x0) * Channels;
            for (int i = 0; i < count; ++i) {
                block.blue[i] = std::min<Sample>(p[i * Channels], Max);
                block.green[i] = std::min<Sample>(p[i * Channels + 1], Max);
                block.red[i] = std::min<Sample>(p[i * Channels + 2], Max);
            }
            transform(block, count, shift, chromaScale);
            if (table != nullptr) {
                for (int i = 0; i < count; ++i) {
                    p[i * Channels] = table[block.blue[i]];
                    p[i * Channels + 1] = table[block.green[i]];
                    p[i * Channels + 2] = table[block.red[i]];
                }
            } else {
                for (int i = 0; i < count; ++i) {
                    p[i * Channels] = static_cast<Sample>(block.blue[i]);
                    p[i * Channels + 1] = static_cast<Sample>(block.green[i]);
                    p[i * Channels + 2] = static_cast<Sample>(block.red[i]);
                }
            }
        }
    }
}

bool validFrame(const uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel) {
    return pixels != nullptr && width > 0 && height > 0 &&
           stride >= static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
}

}  // namespace

bool hueSaturation8(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                    int hue, int saturation, const uint8_t* thenTable) {
    if (!validFrame(pixels, stride, width, height, bytesPerPixel)) {
        return false;
    }
    switch (bytesPerPixel) {
        case 3:
            hueSaturationFrame<uint8_t, 3, 255, NarrowBlock>(
                pixels, stride, width, height, hue, saturation, thenTable, transformNarrow);
            return true;
        case 4:
            hueSaturationFrame<uint8_t, 4, 255, NarrowBlock>(
                pixels, stride, width, height, hue, saturation, thenTable, transformNarrow);
            return true;
        default:
            return false;
    }
}

bool hueSaturation10(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                     int hue, int saturation, const uint16_t* thenTable) {
    if (!validFrame(pixels, stride, width, height, bytesPerPixel)) {
        return false;
    }
    switch (bytesPerPixel) {
        case 6:
            hueSaturationFrame<uint16_t, 3, 1023, WideBlock>(pixels, stride, width, height, hue,
                                                             saturation, thenTable, transformWide);
            return true;
        case 8:
            hueSaturationFrame<uint16_t, 4, 1023, WideBlock>(pixels, stride, width, height, hue,
                                                             saturation, thenTable, transformWide);
            return true;
        default:
            return false;
    }
}

}  // namespace tavrin::imaging
