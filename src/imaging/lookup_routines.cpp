#include "imaging/lookup_routines.h"

#include <algorithm>

namespace tavrin::imaging {

namespace {

bool validFrame(const uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel) {
    return pixels != nullptr && width > 0 && height > 0 &&
           stride >= static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
}

// Samples laid out without a skipped channel are one run of bytes per row.
void lookupRun8(uint8_t* row, size_t count, const uint8_t* table) {
    for (size_t i = 0; i < count; ++i) {
        row[i] = table[row[i]];
    }
}

void lookupRun10(uint16_t* row, size_t count, const uint16_t* table) {
    for (size_t i = 0; i < count; ++i) {
        row[i] = table[std::min<uint16_t>(row[i], 1023)];
    }
}

uint8_t scaled(uint16_t v, uint16_t whole, uint16_t fraction) {
    // The high half of a 16 x 16-bit product, and a product that stays within 16 bits.
    const auto high = static_cast<uint16_t>((uint32_t{v} * uint32_t{fraction}) >> 16);
    const auto value = static_cast<uint16_t>(v * whole + high);
    return static_cast<uint8_t>(std::min<uint16_t>(value, 255));
}

// The two runs are kept out of line: inlined into applyScale8, the ranges its checks establish
// lead the compiler to a 32-bit multiply where a 16-bit high-half multiply does.
[[gnu::noinline]] void scaleRun(uint8_t* row, size_t count, uint16_t whole, uint16_t fraction) {
    for (size_t i = 0; i < count; ++i) {
        row[i] = scaled(row[i], whole, fraction);
    }
}

// Rows start on a pixel boundary, so i & 3 is the channel; the fourth stays.
[[gnu::noinline]] void scaleRunSkippingFourth(uint8_t* row, size_t count, uint16_t whole,
                                              uint16_t fraction) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t v = row[i];
        row[i] = (i & 3) == 3 ? v : scaled(v, whole, fraction);
    }
}

}  // namespace

std::optional<ScaleTable8> exactScaleOf(const uint8_t* table) {
    if (table == nullptr || table[0] != 0) {
        return std::nullopt;
    }
    // Entry 1 is the whole part itself (the fraction adds less than 1 to it).
    const int64_t whole = table[1];
    // Entry v below 255 needs t <= v * whole + v * fraction / 65536 < t + 1, a saturated entry
    // only the left half: each entry bounds the fraction from both sides or from below.
    constexpr int64_t kOne = 65536;
    int64_t low = 0;
    int64_t high = kOne - 1;
    for (int64_t v = 1; v < 256; ++v) {
        const int64_t t = table[v];
        const int64_t rest = t - v * whole;  // what the fraction must add
        low = std::max(low, (rest * kOne + v - 1) / v);
        if (t < 255) {
            high = std::min(high, ((rest + 1) * kOne + v - 1) / v - 1);
        }
    }
    if (low > high) {
        return std::nullopt;
    }
    const ScaleTable8 scale{static_cast<int>(whole), static_cast<int>(low)};
    for (int v = 0; v < 256; ++v) {
        if (scaled(static_cast<uint16_t>(v), static_cast<uint16_t>(scale.whole),
                   static_cast<uint16_t>(scale.fraction)) != table[v]) {
            return std::nullopt;
        }
    }
    return scale;
}

bool applyScale8(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                 const ScaleTable8& scale) {
    if (!validFrame(pixels, stride, width, height, bytesPerPixel) ||
        (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) || scale.whole < 0 ||
        scale.whole > 255 || scale.fraction < 0 || scale.fraction > 65535) {
        return false;
    }
    const auto whole = static_cast<uint16_t>(scale.whole);
    const auto fraction = static_cast<uint16_t>(scale.fraction);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    for (int r = 0; r < height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * stride;
        if (bytesPerPixel == 4) {
            scaleRunSkippingFourth(row, count, whole, fraction);
        } else {
            scaleRun(row, count, whole, fraction);
        }
    }
    return true;
}

bool applyLookup8(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                  const uint8_t* table) {
    if (table == nullptr || !validFrame(pixels, stride, width, height, bytesPerPixel) ||
        (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return false;
    }
    const size_t w = static_cast<size_t>(width);
    for (int r = 0; r < height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * stride;
        if (bytesPerPixel == 4) {
            for (size_t x = 0; x < w; ++x) {
                uint8_t* p = row + 4 * x;
                p[0] = table[p[0]];
                p[1] = table[p[1]];
                p[2] = table[p[2]];
            }
        } else {
            lookupRun8(row, w * static_cast<size_t>(bytesPerPixel), table);
        }
    }
    return true;
}

bool applyLookup10(uint8_t* pixels, size_t stride, int width, int height, int bytesPerPixel,
                   const uint16_t* table) {
    if (table == nullptr || !validFrame(pixels, stride, width, height, bytesPerPixel) ||
        (bytesPerPixel != 2 && bytesPerPixel != 6 && bytesPerPixel != 8)) {
        return false;
    }
    const size_t w = static_cast<size_t>(width);
    for (int r = 0; r < height; ++r) {
        auto* row = reinterpret_cast<uint16_t*>(pixels + static_cast<size_t>(r) * stride);
        if (bytesPerPixel == 8) {
            for (size_t x = 0; x < w; ++x) {
                uint16_t* p = row + 4 * x;
                p[0] = table[std::min<uint16_t>(p[0], 1023)];
                p[1] = table[std::min<uint16_t>(p[1], 1023)];
                p[2] = table[std::min<uint16_t>(p[2], 1023)];
            }
        } else {
            lookupRun10(row, w * static_cast<size_t>(bytesPerPixel / 2), table);
        }
    }
    return true;
}

}  // namespace tavrin::imaging
