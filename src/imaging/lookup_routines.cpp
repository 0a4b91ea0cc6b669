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

}  // namespace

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
