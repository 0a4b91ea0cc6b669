// 24-bit pictures (B, G, R bytes, top row first, rows padded to 4 bytes) as
// the demonstration sees them: what a window shows and what a frame buffer
// holds, with the figures that show frames arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TavrinPlatform.h"

namespace tavrin::cli {

struct Picture {
    int width = 0;
    int height = 0;
    size_t stride = 0;
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
};

// What the window's client area shows; empty when it shows nothing.
Picture readWindowPicture(HWND window);
// A copy of a 24-bit frame of width x height at the padded row stride, top
// row first.
Picture pictureOfFrame(const uint8_t* frame, int width, int height);

// FNV-1a over the pixels of every row (padding left out).
uint32_t checksum(const Picture& picture);
// Mean of all samples, 0 to 255.
double meanBrightness(const Picture& picture);
// Same size and the same pixels (padding left out).
bool samePixels(const Picture& a, const Picture& b);

}  // namespace tavrin::cli
