// Straightforward versions of the adjustments, written the plain way round: tables filled by
// linear search, the blur and the sharpen as two separate passes, hue and saturation over
// packed pixels. The fast routines must match them byte for byte.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace tavrin::imaging::reference {

// ---- Frames -----------------------------------------------------------------------------

// A frame in plain memory with padded rows; samples are bytes or 16-bit words.
struct Frame {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    size_t stride = 0;
    std::vector<uint8_t> bytes;

    Frame() = default;
    Frame(int w, int h, int bpp, size_t extra = 0)
        : width(w),
          height(h),
          bytesPerPixel(bpp),
          stride(((static_cast<size_t>(w) * bpp + 3) & ~size_t{3}) + extra),
          bytes(stride * h) {}

    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
    uint8_t* at(int r, int x) { return bytes.data() + r * stride + x * bytesPerPixel; }
    const uint8_t* at(int r, int x) const { return bytes.data() + r * stride + x * bytesPerPixel; }
    uint16_t word(int r, int x, int c) const {
        uint16_t v;
        std::memcpy(&v, at(r, x) + 2 * c, 2);
        return v;
    }
    void setWord(int r, int x, int c, uint16_t v) { std::memcpy(at(r, x) + 2 * c, &v, 2); }
};

// Every byte random (padding included, so that a routine writing it is caught); 16-bit samples
// are then limited to maxWord, except the fourth word of 8-byte pixels which stays random.
inline Frame randomFrame(int w, int h, int bpp, std::mt19937& rng, int maxWord = 1023) {
    Frame f(w, h, bpp, 4);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : f.bytes) {
        b = static_cast<uint8_t>(byte(rng));
    }
    if (bpp % 2 == 0) {
        std::uniform_int_distribution<int> word(0, maxWord);
        const int channels = bpp == 8 ? 3 : bpp / 2;
        for (int r = 0; r < h; ++r) {
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < channels; ++c) {
                    f.setWord(r, x, c, static_cast<uint16_t>(word(rng)));
                }
            }
        }
    }
    return f;
}

// ---- Tone tables ------------------------------------------------------------------------

inline std::vector<int> gammaTable(int gamma, int maxValue) {
    double e = gamma <= 100 ? gamma * 0.01 : 1.0 + (gamma - 100) * 0.1;
    e = std::min(std::max(e, 0.001), 99.999);
    std::vector<double> lg(maxValue + 1);
    for (int k = 1; k <= maxValue; ++k) {
        lg[k] = std::log10(static_cast<double>(k));
    }
    const double top = lg[maxValue];
    std::vector<int> table(maxValue + 1);
    table[0] = 0;
    for (int i = 1; i <= maxValue; ++i) {
        const double m = top + e * (lg[i] - top);
        if (m < 0) {
            table[i] = 1;
            continue;
        }
        table[i] = maxValue;
        for (int k = 2; k <= maxValue - 1; ++k) {
            if (lg[k - 1] <= m && m <= lg[k + 1]) {
                table[i] = k;
                break;
            }
        }
    }
    return table;
}

inline std::vector<int> contrastTable(int c, int maxValue) {
    const int range = maxValue + 1;
    std::vector<int> table(range);
    for (int i = 0; i <= maxValue; ++i) {
        if (i < c) {
            table[i] = 0;
        } else if (i > maxValue - c) {
            table[i] = maxValue;
        } else {
            table[i] = static_cast<int>((range / (2.0 * (range / 2 - c))) * (i - c));
        }
    }
    return table;
}

inline std::vector<int> brightnessTable(int b, int maxValue) {
    const double f = b > 0 ? 1 + b * (10.0 / 255) : 1 - std::abs(b) / 255.0;
    std::vector<int> table(maxValue + 1);
    for (int v = 0; v <= maxValue; ++v) {
        table[v] = std::min(maxValue, std::max(0, static_cast<int>(f * v)));
    }
    return table;
}

// ---- Per-sample stages over a frame --------------------------------------------------------

// Samples of a pixel the adjustments touch: the only one, or channels 0 to 2.
inline int touchedChannels(int bytesPerPixel) {
    return (bytesPerPixel == 1 || bytesPerPixel == 2) ? 1 : 3;
}

inline int sample(const Frame& f, int r, int x, int c) {
    return f.bytesPerPixel % 2 == 1 || f.bytesPerPixel == 4 ? f.at(r, x)[c] : f.word(r, x, c);
}

inline void setSample(Frame& f, int r, int x, int c, int v) {
    if (f.bytesPerPixel % 2 == 1 || f.bytesPerPixel == 4) {
        f.at(r, x)[c] = static_cast<uint8_t>(v);
    } else {
        f.setWord(r, x, c, static_cast<uint16_t>(v));
    }
}

inline void applyTable(Frame& f, const std::vector<int>& table) {
    for (int r = 0; r < f.height; ++r) {
        for (int x = 0; x < f.width; ++x) {
            for (int c = 0; c < touchedChannels(f.bytesPerPixel); ++c) {
                setSample(f, r, x, c, table[sample(f, r, x, c)]);
            }
        }
    }
}

// Blur pass into the destination, then the sharpen pass with the correction table.
inline void sharpen(Frame& f, int s, int maxValue) {
    const Frame src = f;
    std::vector<int> d(2 * maxValue + 2);
    for (int j = 0; j < static_cast<int>(d.size()); ++j) {
        d[j] = s * (j - maxValue) / 10;
    }
    const int channels = touchedChannels(f.bytesPerPixel);
    for (int r = 2; r <= f.height - 3; ++r) {
        for (int x = 2; x <= f.width - 3; ++x) {
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                for (int rr = r - 2; rr <= r + 1; ++rr) {
                    for (int xx = x - 2; xx <= x + 1; ++xx) {
                        sum += sample(src, rr, xx, c);
                    }
                }
                setSample(f, r, x, c, sum >> 4);
            }
        }
    }
    for (int r = 2; r <= f.height - 3; ++r) {
        for (int x = 2; x <= f.width - 3; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int o = sample(src, r, x, c);
                const int m = sample(f, r, x, c);
                const int v = o + d[o - m + maxValue];
                setSample(f, r, x, c, std::min(maxValue, std::max(0, v)));
            }
        }
    }
}

// ---- Hue and saturation -------------------------------------------------------------------

// The 8-bit form over packed pixels (bits 0-7 blue, 8-15 green, 16-23 red) with the tables of
// gray levels, reciprocals, lightness, fold and chroma; lightness shift 0.
// The 10-bit form is the same with maxValue 1023: sums to 2046, fractions in 1023 steps,
// the hue fraction scaled from 255 to 1023 steps, and channels kept apart instead of packed.
struct HueTables {
    int maxValue;
    std::vector<int64_t> recip, light, fold, chroma;
};

inline HueTables hueTables(int saturation, int maxValue) {
    HueTables t;
    t.maxValue = maxValue;
    t.recip.assign(maxValue + 1, 0);
    for (int i = 1; i <= maxValue; ++i) {
        t.recip[i] = (static_cast<int64_t>(maxValue) << 16) / i;
    }
    t.light.resize(2 * maxValue + 2);
    t.fold.resize(2 * maxValue + 2);
    for (int k = 0; k <= 2 * maxValue + 1; ++k) {
        t.light[k] = k;
        t.fold[k] = t.light[k] <= maxValue ? t.light[k] : 2 * maxValue + 1 - t.light[k];
    }
    t.chroma.resize(maxValue + 1);
    for (int j = 0; j <= maxValue; ++j) {
        t.chroma[j] = (0x8000 + static_cast<int64_t>(j) * (saturation + 256) * 256) >> 16;
    }
    return t;
}

struct Shift {
    int sectors, fraction;
};

inline Shift hueShift(int hue, int maxValue) {
    const int h6 = (hue & 0xFF) * 6;
    const int k = ((h6 + 256) >> 9) % 3;
    int r = h6 % 512;
    if (r > 255) {
        r -= 512;
    }
    int total = 510 * k + r;
    while (total < 0) {
        total += 1530;
    }
    while (total > 1529) {
        total -= 1530;
    }
    Shift s{total / 255, total % 255};
    if (maxValue == 1023) {
        s.fraction = (s.fraction * 1023 + 127) / 255;
    }
    return s;
}

// Returns {B, G, R}.
inline std::array<int, 3> huePixel(int b, int g, int r, const HueTables& t, Shift shift) {
    const int maxValue = t.maxValue;
    const int bits = maxValue == 255 ? 8 : 10;
    const int mx = std::max({b, g, r});
    const int mn = std::min({b, g, r});
    const int delta = mx - mn;
    int sector, d;
    if (r >= g && r >= b) {
        sector = 1;
        d = g - b;
    } else if (g >= b) {
        sector = 3;
        d = b - r;
    } else {
        sector = 5;
        d = r - g;
    }
    if (d < 0) {
        sector -= 1;
        d += delta;
    }
    const int l2 = mx + mn;
    const int v = static_cast<int>(t.light[l2]);
    const int c = static_cast<int>(std::min(t.chroma[delta], t.fold[l2]));
    const int newMin = (v - c) >> 1;
    const int newMax = (c + v) >> 1;
    const int nd = newMax - newMin;
    if (delta == 0) {
        return {newMin, newMin, newMin};
    }
    int frac = static_cast<int>((t.recip[delta] * d + 0x8000) >> 16);
    sector += shift.sectors;
    frac += shift.fraction;
    if (frac >= maxValue) {
        frac -= maxValue;
        sector += 1;
    }
    sector %= 6;
    const int tt = (nd * frac + (1 << (bits - 1))) >> bits;
    if (maxValue == 255) {
        // Packed arithmetic with the mask and step of each sector.
        static const uint32_t masks[6] = {0xFF00FF, 0xFF0000, 0xFFFF00,
                                          0x00FF00, 0x00FFFF, 0x0000FF};
        static const int32_t steps[6] = {-1, 0x100, -0x10000, 1, -0x100, 0x10000};
        const uint32_t gray = 0x010101u;
        const uint32_t packed = gray * newMin + ((gray * nd) & masks[sector]) +
                                static_cast<uint32_t>(tt * steps[sector]);
        return {static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                static_cast<int>((packed >> 16) & 0xFF)};
    }
    // Channels kept apart: mask says which channels sit at the new maximum, step which one
    // moves by t and in which direction.
    static const int atMax[6][3] = {{1, 0, 1}, {0, 0, 1}, {0, 1, 1},
                                    {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    static const int moves[6][3] = {{-1, 0, 0}, {0, 1, 0},  {0, 0, -1},
                                    {1, 0, 0},  {0, -1, 0}, {0, 0, 1}};
    std::array<int, 3> out{};
    for (int ch = 0; ch < 3; ++ch) {
        out[ch] = newMin + atMax[sector][ch] * nd + moves[sector][ch] * tt;
    }
    return out;
}

inline void hueSaturation(Frame& f, int hue, int saturation) {
    const int maxValue = f.bytesPerPixel >= 6 ? 1023 : 255;
    const HueTables t = hueTables(saturation, maxValue);
    const Shift shift = hueShift(hue, maxValue);
    for (int r = 0; r < f.height; ++r) {
        for (int x = 0; x < f.width; ++x) {
            const auto out =
                huePixel(sample(f, r, x, 0), sample(f, r, x, 1), sample(f, r, x, 2), t, shift);
            for (int c = 0; c < 3; ++c) {
                setSample(f, r, x, c, out[c]);
            }
        }
    }
}

}  // namespace tavrin::imaging::reference
