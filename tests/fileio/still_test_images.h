// Small synthetic image buffers for the writer tests, and what each file
// format should hold for them, computed plainly from the format tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "imaging/image_buffer.h"
#include "support/still_file_readers.h"

namespace tavrin::fileio::testing {

constexpr uint16_t kDepths[] = {8, 16, 24, 32, 48, 64};

// Every byte random, padding included: for the word depths that gives
// full-range words, so a shift that is not cut to 16 bits, or a reduction
// without the final & 0xFF, shows.
inline std::unique_ptr<imaging::ImageBuffer> randomImage(int32_t width, int32_t height,
                                                         uint16_t bits, uint32_t seed) {
    auto image = std::make_unique<imaging::ImageBuffer>();
    if (!image->Create(width, height, bits)) {
        return nullptr;
    }
    std::mt19937 generator(seed);
    for (size_t i = 0; i < image->byteSize(); ++i) {
        image->pixels()[i] = static_cast<uint8_t>(generator());
    }
    return image;
}

// Blocks of 16 x 16 equal pixels, each block random: JPEG keeps such blocks
// nearly exact at quality 100, so the decoded values can be compared.
inline std::unique_ptr<imaging::ImageBuffer> blockImage(int32_t blocksAcross, int32_t blocksDown,
                                                        uint16_t bits, uint32_t seed) {
    auto image = std::make_unique<imaging::ImageBuffer>();
    if (!image->Create(blocksAcross * 16, blocksDown * 16, bits)) {
        return nullptr;
    }
    std::mt19937 generator(seed);
    const int bytes = bits / 8;
    for (int32_t by = 0; by < blocksDown; ++by) {
        for (int32_t bx = 0; bx < blocksAcross; ++bx) {
            uint8_t pixel[8];
            for (uint8_t& b : pixel) {
                b = static_cast<uint8_t>(generator());
            }
            for (int32_t r = by * 16; r < by * 16 + 16; ++r) {
                for (int32_t c = bx * 16; c < bx * 16 + 16; ++c) {
                    std::memcpy(image->row(r) + c * bytes, pixel, static_cast<size_t>(bytes));
                }
            }
        }
    }
    return image;
}

enum class Target { Jpeg, Png, Tiff };

// The samples the target format should hold for image, row 0 on top.
inline Picture expectedPicture(const imaging::ImageBuffer& image, Target target) {
    const int bits = image.bitsPerPixel();
    const int bytes = bits / 8;
    Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    const bool colour = bits >= 24;
    const bool fourth = (bits == 32 || bits == 64) && target != Target::Jpeg;
    picture.channels = colour ? (fourth ? 4 : 3) : 1;
    for (int32_t r = 0; r < image.height(); ++r) {
        for (int32_t c = 0; c < image.width(); ++c) {
            const uint8_t* p = image.row(r) + c * bytes;
            auto word = [p](int i) { return static_cast<uint32_t>(p[2 * i] | p[2 * i + 1] << 8); };
            auto push = [&picture](uint32_t v) {
                picture.samples.push_back(static_cast<uint16_t>(v));
            };
            switch (bits) {
                case 8:
                    push(p[0]);
                    break;
                case 16:
                    push(target == Target::Jpeg ? (word(0) >> 2) & 0xFF : (word(0) << 4) & 0xFFFF);
                    break;
                case 24:
                case 32:
                    push(p[2]);
                    push(p[1]);
                    push(p[0]);
                    if (fourth) {
                        push(target == Target::Png ? 255 - p[3] : 0);
                    }
                    break;
                default:  // 48, 64
                    for (int i : {2, 1, 0}) {
                        push(target == Target::Jpeg ? (word(i) >> 2) & 0xFF
                                                    : (word(i) << 6) & 0xFFFF);
                    }
                    if (fourth) {
                        push(65535);
                    }
                    break;
            }
        }
    }
    return picture;
}

}  // namespace tavrin::fileio::testing
