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

template <int Max>
constexpr const uint32_t* reciprocals() {
    if constexpr (Max == 255) {
        return kReciprocals8.data();
    } else {
        return kReciprocals10.data();
    }
}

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

// One run of pixels held as separate channel arrays, so that the arithmetic below is a plain
// loop over int lanes that the compiler vectorises.
struct Block {
    int blue[kBlock];
    int green[kBlock];
    int red[kBlock];
    int delta[kBlock];
    int reciprocal[kBlock];
};

// Sector and position of each pixel on the colour hexagon, new chroma, then the colour rebuilt
// at the shifted position:
//
//   sector  colour run          blue        green       red
//   0       magenta to red      max - t     min         max
//   1       red to yellow       min         min + t     max
//   2       yellow to green     min         max         max - t
//   3       green to cyan       min + t     max         min
//   4       cyan to blue        max         max - t     min
//   5       blue to magenta     max         min         min + t
//
// where min and max are the new extremes and t the fraction of the sector times their spread.
template <int Max, int Bits>
void transformBlock(Block& block, int count, HueShift shift, int chromaScale) {
    for (int i = 0; i < count; ++i) {
        const int b = block.blue[i];
        const int g = block.green[i];
        const int r = block.red[i];
        const int mx = std::max(r, std::max(g, b));
        const int mn = std::min(r, std::min(g, b));
        block.delta[i] = mx - mn;
    }
    const uint32_t* table = reciprocals<Max>();
    for (int i = 0; i < count; ++i) {
        block.reciprocal[i] = static_cast<int>(table[block.delta[i]]);
    }
    for (int i = 0; i < count; ++i) {
        const int b = block.blue[i];
        const int g = block.green[i];
        const int r = block.red[i];
        const int delta = block.delta[i];
        const int mx = std::max(r, std::max(g, b));
        const int mn = mx - delta;

        const bool redMax = r >= g && r >= b;
        const bool greenMax = g >= b;
        int sector = redMax ? 1 : (greenMax ? 3 : 5);
        int d = redMax ? g - b : (greenMax ? b - r : r - g);
        const bool negative = d < 0;
        sector -= negative ? 1 : 0;
        d += negative ? delta : 0;

        const int lightness = mx + mn;
        const int fold = lightness <= Max ? lightness : 2 * Max + 1 - lightness;
        const int chroma = std::min((delta * chromaScale + 128) >> 8, fold);
        const int newMin = (lightness - chroma) >> 1;
        const int newMax = (lightness + chroma) >> 1;
        const int spread = newMax - newMin;

        int fraction = ((block.reciprocal[i] * d + 0x8000) >> 16) + shift.fraction;
        sector += shift.sectors;
        const bool wrap = fraction >= Max;
        fraction -= wrap ? Max : 0;
        sector += wrap ? 1 : 0;
        sector -= sector >= 6 ? 6 : 0;

        const int t = (spread * fraction + (1 << (Bits - 1))) >> Bits;
        const int up = newMin + t;
        const int down = newMax - t;
        block.blue[i] = sector == 0 ? down : sector <= 2 ? newMin : sector == 3 ? up : newMax;
        block.green[i] = sector == 0   ? newMin
                         : sector == 1 ? up
                         : sector <= 3 ? newMax
                         : sector == 4 ? down
                                       : newMin;
        block.red[i] = sector <= 1 ? newMax : sector == 2 ? down : sector <= 4 ? newMin : up;
    }
}

template <typename Sample, int Channels, int Max, int Bits>
void hueSaturationFrame(uint8_t* pixels, size_t stride, int width, int height, int hue,
                        int saturation) {
    const HueShift shift = hueShift<Max>(hue);
    const int chromaScale = std::clamp(saturation, -255, 255) + 256;
    Block block;
    for (int r = 0; r < height; ++r) {
        Sample* row = reinterpret_cast<Sample*>(pixels + static_cast<size_t>(r) * stride);
        for (int x0 = 0; x0 < width; x0 += kBlock) {
            const int count = std::min(kBlock, width - x0);
            Sample* p = row + static_cast<size_t>(x0) * Channels;
            for (int i = 0; i < count; ++i) {
                block.blue[i] = std::min<int>(p[i * Channels], Max);
                block.green[i] = std::min<int>(p[i * Channels + 1], Max);
                block.red[i] = std::min<int>(p[i * Channels + 2], Max);
            }
            transformBlock<Max, Bits>(block, count, shift, chromaScale);
            for (int i = 0; i < count; ++i) {
                p[i * Channels] = static_cast<Sample>(block.blue[i]);
                p[i * Channels + 1] = static_cast<Sample>(block.green[i]);
                p[i * Channels + 2] = static_cast<Sample>(block.red[i]);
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
                    int hue, int saturation) {
    if (!validFrame(pixels, stride, width, height, bytesPerPixel)) {
        return false;
    }
    switch (bytesPerPixel) {
        case 3:
            hueSaturationFrame<uint8_t, 3, 255, 8>(pixels, stride, width, height, hue, saturation);
            return true;
        case 4:
            hueSaturationFrame<uint8_t, 4, 255, 8>(pixels, stride, width, height, hue, saturation);
            return true;
        default:
            return false;
    }
}

bool hueSaturation10(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                     int hue, int saturation) {
    if (!validFrame(pixels, stride, width, height, bytesPerPixel)) {
        return false;
    }
    switch (bytesPerPixel) {
        case 6:
            hueSaturationFrame<uint16_t, 3, 1023, 10>(pixels, stride, width, height, hue,
                                                      saturation);
            return true;
        case 8:
            hueSaturationFrame<uint16_t, 4, 1023, 10>(pixels, stride, width, height, hue,
                                                      saturation);
            return true;
        default:
            return false;
    }
}

}  // namespace tavrin::imaging
