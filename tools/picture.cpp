/*
 * Builds Picture values from a window's client area or a frame buffer at the 4-byte padded stride.
 * It then measures and compares them row by row, so padding bytes never count.
 */
#include "picture.h"

#include <cstring>

namespace tavrin::cli {

namespace {

size_t paddedStride(int width) {
    // Rows are rounded up to a multiple of four bytes: width 5 gives 15 bytes, so (15 + 3) / 4 * 4
    // = 16.
    return (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
}

}  // namespace

Picture readWindowPicture(HWND window) {
    Picture picture;
    // The first call passes no buffer and only asks for the size; a failure or an empty size gives
    // an empty Picture.
    if (GetWindowPixels(window, nullptr, 0, 0, &picture.width, &picture.height) != 0 ||
        picture.empty()) {
        return {};
    }
    picture.stride = paddedStride(picture.width);
    picture.pixels.resize(picture.stride * static_cast<size_t>(picture.height));
    const int rows =
        GetWindowPixels(window, picture.pixels.data(), static_cast<int>(picture.stride),
                        static_cast<int>(picture.pixels.size()), nullptr, nullptr);
    // The second call returns the number of rows copied; anything short of the full height is
    // treated as failure.
    if (rows != picture.height) {
        return {};
    }
    return picture;
}

Picture pictureOfFrame(const uint8_t* frame, int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.stride = paddedStride(width);
    // Exactly stride times height bytes are copied, so frame must already hold rows padded the
    // same way.
    picture.pixels.assign(frame, frame + picture.stride * static_cast<size_t>(height));
    return picture;
}

uint32_t checksum(const Picture& picture) {
    uint32_t hash = 2166136261u;
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int row = 0; row < picture.height; ++row) {
        const uint8_t* bytes = picture.pixels.data() + row * picture.stride;
        for (size_t i = 0; i < rowBytes; ++i) {
            hash = (hash ^ bytes[i]) * 16777619u;
        }
    }
    return hash;
}

double meanBrightness(const Picture& picture) {
    if (picture.empty()) {
        return 0.0;
    }
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    uint64_t sum = 0;
    for (int row = 0; row < picture.height; ++row) {
        const uint8_t* bytes = picture.pixels.data() + row * picture.stride;
        for (size_t i = 0; i < rowBytes; ++i) {
            sum += bytes[i];
        }
    }
    // The empty check above keeps the divisor, the count of samples, from being zero.
    return static_cast<double>(sum) / static_cast<double>(rowBytes * picture.height);
}

bool samePixels(const Picture& a, const Picture& b) {
    // Pictures of different sizes never match; each side is read at its own stride.
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(a.width) * 3;
    for (int row = 0; row < a.height; ++row) {
        if (std::memcmp(a.pixels.data() + row * a.stride, b.pixels.data() + row * b.stride,
                        rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace tavrin::cli
