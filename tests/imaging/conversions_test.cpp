// Depth and order conversions, row spreading and the vertical flip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/depth_conversions.h"
#include "imaging/image_buffer.h"
#include "imaging/row_operations.h"

namespace tavrin::imaging {
namespace {

using Bytes = std::vector<int>;

// Little-endian bytes of 16-bit words.
Bytes words(std::initializer_list<int> values) {
    // Each value adds its low byte then its high byte, so words({0x1234}) gives {0x34, 0x12}; bits
    // above 16 are dropped.
    Bytes bytes;
    for (int v : values) {
        bytes.push_back(v & 0xFF);
        bytes.push_back((v >> 8) & 0xFF);
    }
    return bytes;
}

// Written over destination bytes beforehand, so any byte a routine writes, or leaves alone, can be
// told apart.
constexpr uint8_t kSentinel = 0xA5;

// Fills a 2 x 2 image from its four pixels in memory order (row 0 first).
void fillPixels(ImageBuffer& image, const Bytes& pixels) {
    // Only the two pixels of each row are written; the row padding past them is not touched.
    const size_t pixelBytes = image.bytesPerPixel();
    for (int32_t r = 0; r < 2; ++r) {
        for (size_t i = 0; i < 2 * pixelBytes; ++i) {
            image.row(r)[i] = static_cast<uint8_t>(pixels[r * 2 * pixelBytes + i]);
        }
    }
}

// Collects the two pixels of each row and skips the padding, so the expected lists cover pixel
// bytes only.
Bytes pixelsOf(const ImageBuffer& image) {
    Bytes bytes;
    for (int32_t r = 0; r < 2; ++r) {
        bytes.insert(bytes.end(), image.row(r), image.row(r) + 2 * image.bytesPerPixel());
    }
    return bytes;
}

// Each member on a 2 x 2 frame whose rows differ, so that a reversed row
// order shows. Pixels are listed row 0 first.
TEST(DepthConversions, ConvertHandCheckedPixels) {
    // A routine together with the source and destination depths it is run at.
    struct Member {
        const char* name;
        PixelRoutine routine;
        uint16_t srcBits;
        uint16_t dstBits;
    };
    // Source and expected values are one pixel byte each, in memory order with row 0 first.
    struct Case {
        Member member;
        Bytes source;
        Bytes expected;
    };
    // Worked from the lists: luma is (59 x byte 1 + 30 x byte 2 + 11 x byte 0) / 100, truncated;
    // 16-bit samples narrow by shifting right two and keeping the low byte (1023 -> 255, 4 -> 1, 3
    // -> 0); 64-bit pixels lose their fourth word; the reversed forms also put row 1 first; the
    // fourth byte of a 32-bit pixel becomes 255 minus itself (200 -> 55).
    const Case cases[] = {
        {{"luma", lumaFrom24, 24, 8},
         {10, 20, 30, 255, 255, 255, 0, 0, 0, 0, 255, 0},
         // (59 x 20 + 30 x 30 + 11 x 10) / 100 = 21; 59 x 255 / 100 = 150
         {21, 255, 0, 150}},
        {{"32 to 24", convert32To24, 32, 24},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}},
        {{"16 to 8", convert16To8, 16, 8},
         words({1023, 4, 3, 0x1234}),
         // 0x1234 >> 2 = 1165, cut to 8 bits: 141
         {255, 1, 0, 141}},
        {{"16 to 8 reversed", convert16To8Reversed, 16, 8},
         words({1023, 4, 3, 0x1234}),
         {0, 141, 255, 1}},
        {{"48 to 24", convert48Or64To24, 48, 24},
         words({1023, 512, 4, 0, 1, 2, 8, 12, 16, 1020, 1000, 900}),
         {255, 128, 1, 0, 0, 0, 2, 3, 4, 255, 250, 225}},
        {{"64 to 24", convert48Or64To24, 64, 24},
         words({1023, 512, 4, 777, 0, 1, 2, 777, 8, 12, 16, 777, 1020, 1000, 900, 777}),
         {255, 128, 1, 0, 0, 0, 2, 3, 4, 255, 250, 225}},
        {{"48 to 24 reversed", convert48Or64To24Reversed, 48, 24},
         words({1023, 512, 4, 0, 1, 2, 8, 12, 16, 1020, 1000, 900}),
         {2, 3, 4, 255, 250, 225, 255, 128, 1, 0, 0, 0}},
        {{"64 to 24 reversed", convert48Or64To24Reversed, 64, 24},
         words({1023, 512, 4, 777, 0, 1, 2, 777, 8, 12, 16, 777, 1020, 1000, 900, 777}),
         {2, 3, 4, 255, 250, 225, 255, 128, 1, 0, 0, 0}},
        {{"24 reversed", copy24Reversed, 24, 24},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        {{"24 channel swap", swapChannels24, 24, 24},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {{"32 with inverted fourth byte", copy32InvertFourth, 32, 32},
         {1, 2, 3, 0, 5, 6, 7, 255, 9, 10, 11, 12, 13, 14, 15, 200},
         {1, 2, 3, 255, 5, 6, 7, 0, 9, 10, 11, 243, 13, 14, 15, 55}},
        {"16 widened", widen16, 16, 16, words({1023, 1, 0x1001, 0}),
         words({0x3FF0, 0x10, 0x0010, 0})},
        {"48 widened", widen48, 48, 48, words({1, 2, 1023, 0, 0, 0, 3, 4, 5, 0x400, 0x401, 7}),
         words({64, 128, 65472, 0, 0, 0, 192, 256, 320, 0, 64, 448})},
        {"64 widened", widen64, 64, 64,
         words({1, 2, 3, 77, 4, 5, 6, 0, 7, 8, 9, 1, 10, 11, 12, 0xFFFF}),
         words({64, 128, 192, 0xFFFF, 256, 320, 384, 0xFFFF, 448, 512, 576, 0xFFFF, 640, 704, 768,
                0xFFFF})},
        {"48 widened, swapped", widenSwap48, 48, 48, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         words({192, 128, 64, 384, 320, 256, 576, 512, 448, 768, 704, 640})},
        {"64 widened, swapped", widenSwap64, 64, 64,
         words({1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9}),
         words({192, 128, 64, 0xFFFF, 384, 320, 256, 0xFFFF, 576, 512, 448, 0xFFFF, 768, 704, 640,
                0xFFFF})},
        {"row copy reversed", copyRowsReversed, 16, 16, words({1, 2, 3, 4}), words({3, 4, 1, 2})},
    };
    // In the widening cases 16-bit samples move left four bits and 48- and 64-bit ones left six,
    // losing carries past 16 bits (0x1001 -> 0x0010, 0x400 -> 0); the 64-bit forms write 0xFFFF
    // into the fourth word and the swapped forms reverse each pixel's three words.
    for (const Case& c : cases) {
        ImageBuffer source;
        ImageBuffer dest;
        ASSERT_TRUE(source.Create(2, 2, c.member.srcBits)) << c.member.name;
        ASSERT_TRUE(dest.Create(2, 2, c.member.dstBits)) << c.member.name;
        fillPixels(source, c.source);
        // Lets the padding check below see whether the routine wrote past the pixels.
        std::memset(dest.pixels(), kSentinel, dest.byteSize());
        // ApplyRoutine returns 1 when the routine ran and 0 when it refused the depths, as the
        // next test shows.
        EXPECT_EQ(dest.ApplyRoutine(c.member.routine, source, nullptr, 0, 0, nullptr, nullptr), 1)
            << c.member.name;
        EXPECT_EQ(pixelsOf(dest), c.expected) << c.member.name;
        // Row padding is left alone except by the whole-row copy.
        if (c.member.routine != copyRowsReversed) {
            // From the end of the second pixel to the stride every byte must still be the
            // sentinel; copyRowsReversed moves whole strides, so its padding is overwritten by
            // design.
            const size_t used = 2u * dest.bytesPerPixel();
            for (int32_t r = 0; r < 2; ++r) {
                for (size_t i = used; i < dest.stride(); ++i) {
                    EXPECT_EQ(dest.row(r)[i], kSentinel)
                        << c.member.name << " padding of row " << r;
                }
            }
        }
    }
}

// Each routine is paired with a depth it does not handle on one side, and must return 0 and leave
// every destination byte, padding included, at the sentinel.
TEST(DepthConversions, RefuseDepthsTheyDoNotConvert) {
    struct Case {
        const char* name;
        PixelRoutine routine;
        uint16_t srcBits;
        uint16_t dstBits;
    };
    const Case cases[] = {
        {"luma from 32", lumaFrom24, 32, 8},
        {"luma into 24", lumaFrom24, 24, 24},
        {"32 to 24 from 24", convert32To24, 24, 24},
        {"16 to 8 from 8", convert16To8, 8, 8},
        {"16 to 8 into 24", convert16To8Reversed, 16, 24},
        {"48 to 24 from 32", convert48Or64To24, 32, 24},
        {"64 to 24 into 32", convert48Or64To24Reversed, 64, 32},
        {"24 reversed from 32", copy24Reversed, 32, 24},
        {"swap on 32", swapChannels24, 32, 32},
        {"fourth byte of 24", copy32InvertFourth, 24, 24},
        {"widen 16 into 8", widen16, 16, 8},
        {"widen 48 from 64", widen48, 64, 48},
        {"widen 64 on 48", widen64, 48, 48},
        {"widen swap 48 on 24", widenSwap48, 24, 24},
        {"widen swap 64 from 48", widenSwap64, 48, 64},
        {"row copy between depths", copyRowsReversed, 24, 32},
    };
    for (const Case& c : cases) {
        ImageBuffer source;
        ImageBuffer dest;
        ASSERT_TRUE(source.Create(4, 3, c.srcBits));
        ASSERT_TRUE(dest.Create(4, 3, c.dstBits));
        std::memset(dest.pixels(), kSentinel, dest.byteSize());
        EXPECT_EQ(dest.ApplyRoutine(c.routine, source, nullptr, 0, 0, nullptr, nullptr), 0)
            << c.name;
        for (size_t i = 0; i < dest.byteSize(); ++i) {
            ASSERT_EQ(dest.pixels()[i], kSentinel) << c.name << " wrote byte " << i;
        }
    }
}

// Channel swap and row reversal accept one buffer as both source and destination.
TEST(DepthConversions, WorkInPlaceWhereTheyCan) {
    ImageBuffer rgb;
    ASSERT_TRUE(rgb.Create(2, 2, 24));
    fillPixels(rgb, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ASSERT_EQ(rgb.ApplyRoutine(swapChannels24, rgb, nullptr, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(pixelsOf(rgb), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // In place the reversal exchanges rows, so nothing is read after it was
    // overwritten; an odd middle row stays.
    ImageBuffer gray;
    // 3 wide at 8 bits, each row filled through its whole stride with 10, 20, 30; byte 3 is
    // padding, so finding 30 there in row 0 shows whole strides are exchanged.
    ASSERT_TRUE(gray.Create(3, 3, 8));
    for (int32_t r = 0; r < 3; ++r) {
        std::memset(gray.row(r), 10 * (r + 1), gray.stride());
    }
    ASSERT_EQ(gray.ApplyRoutine(copyRowsReversed, gray, nullptr, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(gray.row(0)[3], 30) << "padding moves with its row";
    EXPECT_EQ(gray.row(1)[0], 20);
    EXPECT_EQ(gray.row(2)[0], 10);
}

// 48- and 64-bit images live in plain memory; the routines run on them the
// same way.
TEST(DepthConversions, RunOnPlainMemoryImages) {
    ImageBuffer wide;
    ImageBuffer rgb;
    ASSERT_TRUE(wide.Create(5, 3, 64));
    ASSERT_TRUE(rgb.Create(5, 3, 24));
    ASSERT_EQ(wide.dc(), nullptr);
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t x = 0; x < 5; ++x) {
            // Each pixel's first word is 4 x (10r + x), which narrows back to 10r + x; the second
            // word 8 becomes 2, 1023 becomes 255 and the fourth word is dropped.
            const Bytes pixel = words({4 * (10 * r + x), 8, 1023, 0});
            for (size_t i = 0; i < pixel.size(); ++i) {
                wide.row(r)[8 * x + i] = static_cast<uint8_t>(pixel[i]);
            }
        }
    }
    ASSERT_EQ(rgb.ApplyRoutine(convert48Or64To24Reversed, wide, nullptr, 0, 0, nullptr, nullptr),
              1);
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t x = 0; x < 5; ++x) {
            // The reversed conversion writes source row 2 - r into destination row r, hence 10 x
            // (2 - r) + x.
            EXPECT_EQ(rgb.row(r)[3 * x], 10 * (2 - r) + x) << r << "," << x;
            EXPECT_EQ(rgb.row(r)[3 * x + 1], 2);
            EXPECT_EQ(rgb.row(r)[3 * x + 2], 255);
        }
    }
    // Widening in place shifts each word left six bits and sets the fourth word to 0xFFFF; bytes
    // 6-7 of pixel 0 hold the fourth word and bytes 2-3 the second, 8 << 6.
    ASSERT_EQ(wide.ApplyRoutine(widen64, wide, nullptr, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(wide.row(2)[6] | (wide.row(2)[7] << 8), 0xFFFF);
    EXPECT_EQ(wide.row(2)[2] | (wide.row(2)[3] << 8), 8 << 6);
}

// Spreading takes rows packed back to back, width x bytes per pixel each, and moves them in place
// to stride-spaced rows.
TEST(RowOperations, SpreadingMovesPackedRowsToTheStride) {
    struct Case {
        int32_t width;
        uint16_t bits;
        PixelRoutine routine;
    };
    // 655 x 8 bits: stride 656, so row 1 moves from byte 655 to byte 656.
    const Case cases[] = {{655, 8, spreadRows8},
                          {650, 8, spreadRows8},
                          {3, 16, spreadRows16},
                          {655, 16, spreadRows16}};
    for (const Case& c : cases) {
        ImageBuffer raw;
        ASSERT_TRUE(raw.Create(c.width, 4, c.bits));
        const size_t rowBytes = static_cast<size_t>(c.width) * raw.bytesPerPixel();
        ASSERT_GT(raw.stride(), rowBytes);
        // The packed rows are written from byte 0 as one block, so before spreading row r starts
        // at r x rowBytes.
        std::vector<uint8_t> packed(rowBytes * 4);
        for (size_t i = 0; i < packed.size(); ++i) {
            // Without the i / 251 term the bytes would repeat every 256, and a row shifted by a
            // multiple of 256 bytes would still compare equal.
            packed[i] = static_cast<uint8_t>(i * 7 + i / 251);
        }
        std::memcpy(raw.pixels(), packed.data(), packed.size());
        ASSERT_EQ(raw.ApplyRoutine(c.routine, raw, nullptr, 0, 0, nullptr, nullptr), 1);
        for (int32_t r = 0; r < 4; ++r) {
            // Row 0 never moves; every later row must now start at row(r) and match its packed
            // bytes.
            ASSERT_EQ(std::memcmp(raw.row(r), packed.data() + r * rowBytes, rowBytes), 0)
                << c.width << " wide, " << c.bits << " bits, row " << r;
        }
    }
    // The depth must match, and the stride must hold a packed row.
    ImageBuffer raw;
    ASSERT_TRUE(raw.Create(5, 2, 8));
    // spreadRows16 refuses an 8-bit buffer.
    EXPECT_EQ(raw.ApplyRoutine(spreadRows16, raw, nullptr, 0, 0, nullptr, nullptr), 0);
    const PixelRect tooWide{0, 0, 9, 2};
    // Called directly with a rectangle 9 wide on a 5-wide buffer, the routine must return 0.
    EXPECT_EQ(spreadRows8(raw.pixels(), raw.pixels(), tooWide, 0, 0, 1, 1, raw.stride(),
                          raw.stride(), nullptr, nullptr),
              0);
}

TEST(RowOperations, FlipExchangesRowsAroundTheMiddle) {
    // Heights 1 and 5 have a middle row that stays in place; each row is filled through its
    // padding with r + 1, so afterwards row r must hold height - r in every byte.
    for (const int32_t height : {1, 2, 5, 6}) {
        for (const uint16_t bits : {8, 24, 48}) {
            ImageBuffer image;
            ASSERT_TRUE(image.Create(3, height, bits));
            for (int32_t r = 0; r < height; ++r) {
                std::memset(image.row(r), r + 1, image.stride());
            }
            ASSERT_EQ(image.ApplyRoutine(flipVertical, image, nullptr, 0, 0, nullptr, nullptr), 1);
            for (int32_t r = 0; r < height; ++r) {
                for (uint32_t i = 0; i < image.stride(); ++i) {
                    ASSERT_EQ(image.row(r)[i], height - r)
                        << height << " rows, " << bits << " bits, row " << r << " byte " << i;
                }
            }
        }
    }
}

// The channel swap goes several pixels at a time: rows of every length
// around that step, into another buffer (the row padding stays untouched)
// and in place.
TEST(DepthConversions, ChannelSwapOnRowsOfEveryLength) {
    // Widths 1 to 21 give rows shorter and longer than the several-pixel step, with leftovers of
    // every size.
    for (int32_t width = 1; width <= 21; ++width) {
        SCOPED_TRACE(width);
        ImageBuffer source;
        ImageBuffer dest;
        ASSERT_TRUE(source.Create(width, 3, 24));
        ASSERT_TRUE(dest.Create(width, 3, 24));
        for (size_t i = 0; i < source.byteSize(); ++i) {
            // The pattern depends on the index and the width, so each width sees different bytes,
            // and source padding is filled too.
            source.pixels()[i] = static_cast<uint8_t>(i * 37 + width);
        }
        std::memset(dest.pixels(), kSentinel, dest.byteSize());
        ImageBuffer inPlace;
        ASSERT_TRUE(inPlace.Create(width, 3, 24));
        std::memcpy(inPlace.pixels(), source.pixels(), source.byteSize());
        ASSERT_EQ(dest.ApplyRoutine(swapChannels24, source, nullptr, 0, 0, nullptr, nullptr), 1);
        ASSERT_EQ(inPlace.ApplyRoutine(swapChannels24, inPlace, nullptr, 0, 0, nullptr, nullptr),
                  1);
        for (int32_t r = 0; r < 3; ++r) {
            for (uint32_t i = 0; i < dest.stride(); ++i) {
                const uint32_t pixelBytes = 3 * static_cast<uint32_t>(width);
                // i - i % 3 is the pixel's first byte and 2 - i % 3 mirrors the byte within it, so
                // destination bytes 0, 1, 2 come from source bytes 2, 1, 0; past the pixels the
                // sentinel must remain.
                const int want = i < pixelBytes ? source.row(r)[i - i % 3 + 2 - i % 3] : kSentinel;
                ASSERT_EQ(dest.row(r)[i], want) << "row " << r << ", byte " << i;
                // The in-place buffer's padding holds copied source bytes, not the sentinel, so
                // only its pixel bytes are checked.
                if (i < pixelBytes) {
                    ASSERT_EQ(inPlace.row(r)[i], want) << "in place, row " << r << ", byte " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::imaging
