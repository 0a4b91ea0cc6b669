// Conversion of each colour mode's output image to a 24-bit bottom-up
// frame, against a plain per-pixel reference.
#include "fileio/avi_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/image_buffer.h"

namespace tavrin::fileio {
namespace {

using imaging::ImageBuffer;

constexpr uint8_t kSentinel = 0xA5;

uint8_t reduce(const uint8_t* word) {
    const unsigned v = word[0] | word[1] << 8;
    return static_cast<uint8_t>((v >> 2) & 0xFF);
}

// Frame row i, pixel x comes from image row height - 1 - i; rows of the
// frame are padded with zeros to 4 bytes.
std::vector<uint8_t> referenceFrame(const ImageBuffer& image) {
    const int32_t w = image.width();
    const int32_t h = image.height();
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> frame(stride * h, 0);
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* in = image.row(h - 1 - i);
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* out = frame.data() + i * stride + x * 3;
            switch (image.bitsPerPixel()) {
                case 8:
                    out[0] = out[1] = out[2] = in[x];  // gray colour table
                    break;
                case 16:
                    out[0] = out[1] = out[2] = reduce(in + 2 * x);
                    break;
                case 24:
                case 32:
                    for (int c = 0; c < 3; ++c) {
                        out[c] = in[x * image.bytesPerPixel() + c];
                    }
                    break;
                default:  // 48, 64
                    for (int c = 0; c < 3; ++c) {
                        out[c] = reduce(in + x * image.bytesPerPixel() + 2 * c);
                    }
                    break;
            }
        }
    }
    return frame;
}

void fillRandom(ImageBuffer& image, uint32_t seed) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < image.byteSize(); ++i) {
        image.pixels()[i] = static_cast<uint8_t>(random());
    }
}

// Odd widths exercise the padding of both the image and the frame rows.
TEST(AviFrameConversion, EveryColourModeMatchesTheReference) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{1, 1}, {5, 3}, {7, 4}, {16, 9}};
    for (uint16_t bits : {8, 16, 24, 32, 48, 64}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(::testing::Message()
                         << bits << " bits, " << size.width << " x " << size.height);
            ImageBuffer image;
            ASSERT_TRUE(image.Create(size.width, size.height, bits));
            fillRandom(image, bits * 1000u + static_cast<uint32_t>(size.width));
            const auto expected = referenceFrame(image);
            ASSERT_EQ(aviFrameSize(size.width, size.height), expected.size());

            std::vector<uint8_t> frame(expected.size(), kSentinel);
            ASSERT_TRUE(convertToAviFrame(image, frame.data(), frame.size()));
            for (size_t i = 0; i < frame.size(); ++i) {
                ASSERT_EQ(frame[i], expected[i]) << "first difference at byte " << i;
            }
        }
    }
}

// The picture's top row ends up as the last row of the frame.
TEST(AviFrameConversion, TopRowIsStoredLast) {
    ImageBuffer image;
    ASSERT_TRUE(image.Create(2, 3, 24));
    for (int32_t r = 0; r < 3; ++r) {
        for (int i = 0; i < 6; ++i) {
            image.row(r)[i] = static_cast<uint8_t>(10 * (r + 1));
        }
    }
    std::vector<uint8_t> frame(aviFrameSize(2, 3));
    ASSERT_TRUE(convertToAviFrame(image, frame.data(), frame.size()));
    EXPECT_EQ(frame[0], 30);   // bottom row first
    EXPECT_EQ(frame[8], 20);   // rows of 6 bytes padded to 8
    EXPECT_EQ(frame[16], 10);  // top row last
    EXPECT_EQ(frame[6], 0);    // padding
}

TEST(AviFrameConversion, RefusesWithoutWriting) {
    ImageBuffer image;
    ASSERT_TRUE(image.Create(5, 3, 24));
    ImageBuffer empty;
    const size_t needed = aviFrameSize(5, 3);
    std::vector<uint8_t> frame(needed, kSentinel);

    EXPECT_FALSE(convertToAviFrame(empty, frame.data(), frame.size()));
    EXPECT_FALSE(convertToAviFrame(image, frame.data(), needed - 1));
    EXPECT_FALSE(convertToAviFrame(image, nullptr, needed));
    for (uint8_t b : frame) {
        ASSERT_EQ(b, kSentinel);
    }
}

TEST(AviFrameSize, RowsArePaddedToFourBytes) {
    EXPECT_EQ(aviFrameSize(656, 494), 972192u);
    EXPECT_EQ(aviFrameSize(5, 3), 48u);
    EXPECT_EQ(aviFrameSize(0, 3), 0u);
    EXPECT_EQ(aviFrameSize(3, -1), 0u);
}

}  // namespace
}  // namespace tavrin::fileio
