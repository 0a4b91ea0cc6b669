/*
 * Tests pin down how ImageBuffer lays out bitmap memory and how ImageSet and the colour-mode table
 * drive it. Create and CreateLike build a zeroed image whose rows are padded to four bytes and
 * whose header describes a bottom-up BI_RGB bitmap. The image gets a device context only up to 32
 * bits, with a gray palette at 8 bits. ApplyRoutine and ApplyScaled hand pixel pointers, strides
 * and rectangles to a caller's routine, and the recording routines here capture exactly what
 * arrives. The ImageSet tests check which slots each of the six colour modes sizes and how two
 * output images take turns between frames.
 */
#include "imaging/image_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/colour_mode.h"
#include "imaging/image_set.h"
#include "platform/gdi/gdi_bitmap.h"

namespace tavrin::imaging {
namespace {

// Checks every accessor of a buffer holding nothing; the header keeps biSize 40, the size of a
// BITMAPINFOHEADER, so an empty buffer still has a well-formed header with zero width rather than
// an all-zero block.
void expectEmpty(const ImageBuffer& image, const std::string& what) {
    EXPECT_TRUE(image.empty()) << what;
    EXPECT_EQ(image.width(), 0) << what;
    EXPECT_EQ(image.height(), 0) << what;
    EXPECT_EQ(image.stride(), 0u) << what;
    EXPECT_EQ(image.bitsPerPixel(), 0) << what;
    EXPECT_EQ(image.dc(), nullptr) << what;
    EXPECT_EQ(image.bitmap(), nullptr) << what;
    EXPECT_EQ(image.header().biSize, 40u) << what;
    EXPECT_EQ(image.header().biWidth, 0) << what;
}

// Reads exactly 256 entries, so the caller must pass a table at least that long; any entry that is
// not blue = green = red = its index with a zero reserved byte fails the check.
bool hasGrayPalette(const RGBQUAD* colours) {
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = colours[i];
        if (c.rgbBlue != i || c.rgbGreen != i || c.rgbRed != i || c.rgbReserved != 0) {
            return false;
        }
    }
    return true;
}

// Strides round each row up to a multiple of four bytes: 655 pixels at 24 bits need 1965 bytes and
// get 1968, 650 at 8 bits get 652, and 3 pixels at 48 bits need 18 and get 20; rows already
// aligned, like 656 at 8 bits, keep their length.
TEST(ImageBuffer, CreateLaysOutRowsAndHeader) {
    struct Case {
        int32_t width;
        int32_t height;
        uint16_t bits;
        uint32_t stride;
        bool bitmap;  // false: plain memory, no device context
    };
    const Case cases[] = {
        {655, 494, 24, 1968, true}, {656, 494, 8, 656, true}, {655, 3, 8, 656, true},
        {650, 2, 8, 652, true},     {1, 1, 16, 4, true},      {3, 2, 32, 12, true},
        {3, 2, 48, 20, false},      {5, 2, 64, 40, false},    {164, 123, 24, 492, true},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits);
        ImageBuffer image;
        ASSERT_TRUE(image.Create(c.width, c.height, c.bits)) << what;
        EXPECT_EQ(image.stride(), c.stride) << what;
        // strideFor is checked against the same expected stride, so it and Create must compute row
        // lengths the same way.
        EXPECT_EQ(strideFor(c.width, c.bits), c.stride) << what;
        EXPECT_EQ(image.bytesPerPixel(), c.bits / 8) << what;
        EXPECT_EQ(image.byteSize(), static_cast<size_t>(c.stride) * c.height) << what;
        // Depths of 48 and 64 bits get plain memory and no device context; every other accepted
        // depth here gets one.
        EXPECT_EQ(image.dc() != nullptr, c.bitmap) << what;
        ASSERT_NE(image.pixels(), nullptr) << what;
        // Every byte must start at zero, row padding included, since byteSize is stride times
        // height.
        for (size_t i = 0; i < image.byteSize(); ++i) {
            ASSERT_EQ(image.pixels()[i], 0) << what << ", byte " << i;
        }
        const BITMAPINFOHEADER& header = image.header();
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, c.width);
        EXPECT_EQ(header.biHeight, c.height) << "positive: bottom-up for the bitmap services";
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biCompression, BI_RGB);
        EXPECT_EQ(header.biSizeImage, 0u);
        EXPECT_EQ(header.biXPelsPerMeter, 0);
        EXPECT_EQ(header.biClrUsed, 0u);
        EXPECT_EQ(header.biClrImportant, 0u);
    }
}

// Each refusal is tried on a buffer already holding a 4 x 4 x 24 image, so the test shows that a
// failed Create releases that image as well as returning false. The cases cover zero and negative
// sizes, the unsupported depths 0, 4, 12 and 128, and a 64-bit frame of 2^20 by 2^20 pixels (8 MiB
// rows times 2^20 rows), which must also be refused.
TEST(ImageBuffer, CreateRefusesAndLeavesTheBufferEmpty) {
    struct Case {
        int32_t width;
        int32_t height;
        uint16_t bits;
    };
    const Case cases[] = {{0, 5, 24},  {-3, 5, 24}, {5, 0, 8},
                          {5, -1, 8},  {5, 5, 0},   {5, 5, 12},
                          {5, 5, 128}, {5, 5, 4},   {1 << 20, 1 << 20, 64}};
    for (const Case& c : cases) {
        ImageBuffer image;
        ASSERT_TRUE(image.Create(4, 4, 24));
        // The handle is kept so that, after the refusal, trying to delete it again shows whether
        // it was already released.
        HDC oldDc = image.dc();
        EXPECT_FALSE(image.Create(c.width, c.height, c.bits)) << c.width << "x" << c.height;
        expectEmpty(image, "after refusing " + std::to_string(c.bits) + " bits");
        EXPECT_FALSE(DeleteDC(oldDc)) << "the previous content was released";
    }
}

// The gray palette must appear both in the stored BITMAPINFO and in the colour table the device
// context reports. Entries 0 and 200 are then blackened through the device context, so
// SetGrayPalette is seen to restore the table the device context actually uses.
TEST(ImageBuffer, EightBitImagesCarryTheGrayPalette) {
    ImageBuffer image;
    ASSERT_TRUE(image.Create(8, 2, 8));
    EXPECT_TRUE(hasGrayPalette(image.info().bmiColors));
    RGBQUAD colours[256];
    ASSERT_EQ(GetDIBColorTable(image.dc(), 0, 256, colours), 256u);
    EXPECT_TRUE(hasGrayPalette(colours));

    const RGBQUAD black{0, 0, 0, 0};
    SetDIBColorTable(image.dc(), 0, 1, &black);
    SetDIBColorTable(image.dc(), 200, 1, &black);
    image.SetGrayPalette();
    ASSERT_EQ(GetDIBColorTable(image.dc(), 0, 256, colours), 256u);
    EXPECT_TRUE(hasGrayPalette(colours));

    ImageBuffer rgb;
    ASSERT_TRUE(rgb.Create(2, 2, 24));
    rgb.SetGrayPalette();  // harmless without a colour table
    EXPECT_NE(rgb.dc(), nullptr);
}

TEST(ImageBuffer, CreateLikeCopiesTheFormatNotThePixels) {
    for (const uint16_t bits : {8, 16, 24, 32, 48, 64}) {
        ImageBuffer source;
        ASSERT_TRUE(source.Create(7, 3, bits));
        // Filling the source with 0x5A makes any pixel carried over show up as a nonzero byte in
        // the new image.
        std::memset(source.pixels(), 0x5A, source.byteSize());
        ImageBuffer like;
        // The target already holds a 2 x 2 x 8 image, so CreateLike must replace it with the
        // source's size and depth.
        ASSERT_TRUE(like.Create(2, 2, 8));
        ASSERT_TRUE(like.CreateLike(source)) << bits;
        // The whole BITMAPINFO, header and first colour entry, must match the source byte for
        // byte.
        EXPECT_EQ(std::memcmp(&like.info(), &source.info(), sizeof(BITMAPINFO)), 0) << bits;
        EXPECT_EQ(like.width(), 7);
        EXPECT_EQ(like.height(), 3);
        EXPECT_EQ(like.stride(), source.stride());
        EXPECT_EQ(like.bitsPerPixel(), bits);
        EXPECT_EQ(like.dc() != nullptr, bits <= 32) << bits;
        for (size_t i = 0; i < like.byteSize(); ++i) {
            ASSERT_EQ(like.pixels()[i], 0) << bits << " bits, byte " << i;
        }
        if (bits == 8) {
            RGBQUAD colours[256];
            ASSERT_EQ(GetDIBColorTable(like.dc(), 0, 256, colours), 256u);
            EXPECT_TRUE(hasGrayPalette(colours));
        }
    }
    // An empty source is refused and leaves the target empty; a buffer asked to copy its own
    // format is refused too and keeps its 3 x 3 image.
    ImageBuffer empty;
    ImageBuffer target;
    EXPECT_FALSE(target.CreateLike(empty));
    expectEmpty(target, "like an empty buffer");
    ASSERT_TRUE(target.Create(3, 3, 24));
    EXPECT_FALSE(target.CreateLike(target)) << "like itself";
    EXPECT_EQ(target.width(), 3) << "a refused copy of itself keeps the buffer";
}

// Destroy on a never-created buffer and a second Destroy after the first are both allowed. The
// handles saved beforehand then fail to delete, showing that both the device context and the
// bitmap were released.
TEST(ImageBuffer, DestroyReleasesEverythingAndMayRepeat) {
    ImageBuffer image;
    image.Destroy();
    expectEmpty(image, "never created");
    ASSERT_TRUE(image.Create(4, 4, 32));
    HDC dc = image.dc();
    HBITMAP bitmap = image.bitmap();
    image.Destroy();
    expectEmpty(image, "destroyed");
    image.Destroy();
    EXPECT_FALSE(DeleteDC(dc)) << "already deleted";
    EXPECT_FALSE(DeleteObject(bitmap)) << "already deleted";
}

// Records what ApplyRoutine passes to its routine.
struct Call {
    int calls = 0;
    uint8_t* dst = nullptr;
    const uint8_t* src = nullptr;
    PixelRect rect;
    // x and y start at -1, so values left untouched cannot be mistaken for a call with origin 0.
    int32_t x = -1;
    int32_t y = -1;
    uint16_t dstBytes = 0;
    uint16_t srcBytes = 0;
    uint32_t dstStride = 0;
    uint32_t srcStride = 0;
    const void* user2 = nullptr;
    // Value recordCall returns, letting a test check that ApplyRoutine hands the routine's result
    // back unchanged.
    int result = 1;
};

// Stores every argument in the Call reached through user1, which must point to one; the const_cast
// is needed because the routine type passes user data as const void*.
int recordCall(uint8_t* dst, const uint8_t* src, const PixelRect& rect, int32_t x, int32_t y,
               uint16_t dstBytes, uint16_t srcBytes, uint32_t dstStride, uint32_t srcStride,
               const void* user1, const void* user2) {
    auto* call = static_cast<Call*>(const_cast<void*>(user1));
    ++call->calls;
    call->dst = dst;
    call->src = src;
    call->rect = rect;
    call->x = x;
    call->y = y;
    call->dstBytes = dstBytes;
    call->srcBytes = srcBytes;
    call->dstStride = dstStride;
    call->srcStride = srcStride;
    call->user2 = user2;
    return call->result;
}

// Rectangles and origins go in as GDI coordinates of bottom-up bitmaps and
// reach the routine clipped and in memory rows.
TEST(ImageBuffer, ApplyRoutineClipsAndConvertsToMemoryRows) {
    // Each case gives rect and origin top-down as in GDI, and expects them in memory rows of the
    // bottom-up images. For the inner rectangle {1,1,3,3} in a 6-row source, the top becomes 6 - 3
    // = 3 and the bottom 6 - 1 = 5. The destination origin row 0 with a 2-row copy becomes row 6 -
    // 0 - 2 = 4.
    struct Case {
        const char* what;
        int32_t sourceWidth, sourceHeight;
        bool wholeSource;
        PixelRect rect;
        int32_t x, y;
        PixelRect memoryRect;
        int32_t memoryX, memoryY;
    };
    // The destination is 8 x 6 throughout.
    const Case cases[] = {
        {"whole frame", 8, 6, true, {}, 0, 0, {0, 0, 8, 6}, 0, 0},
        {"inner rectangle", 8, 6, false, {1, 1, 3, 3}, 2, 0, {1, 3, 3, 5}, 2, 4},
        {"over the far edges", 8, 6, true, {}, 5, 4, {0, 4, 3, 6}, 5, 0},
        {"negative origin", 8, 6, true, {}, -2, -1, {2, 0, 8, 5}, 0, 1},
        {"rectangle starting before the source",
         8,
         6,
         false,
         {-2, -1, 3, 3},
         0,
         0,
         {0, 3, 3, 6},
         2,
         2},
        {"smaller source", 4, 3, true, {}, 0, 0, {0, 0, 4, 3}, 0, 3},
        {"rectangle past the source", 4, 3, false, {2, 1, 9, 9}, 0, 0, {2, 0, 4, 2}, 0, 4},
    };
    // Over the far edges, an origin at 5,4 leaves 3 columns and 2 rows of the 8 x 6 destination,
    // so the source keeps {0,0,3,2}, which is {0,4,3,6} in memory, landing at destination memory
    // row 6 - 4 - 2 = 0.
    for (const Case& c : cases) {
        // A negative origin trims the source instead: -2,-1 drop two columns and one row, giving
        // source {2,1,8,6}, memory {2,0,8,5}, placed at column 0 and memory row 6 - 0 - 5 = 1.
        ImageBuffer dst;
        ImageBuffer src;
        // A 24-bit destination and an 8-bit source make the byte counts 3 and 1 differ, so swapped
        // arguments would show.
        ASSERT_TRUE(dst.Create(8, 6, 24));
        ASSERT_TRUE(src.Create(c.sourceWidth, c.sourceHeight, 8));
        Call call;
        // A result other than 0 or 1 shows that the returned value comes from the routine.
        call.result = 7;
        // Only the address of marker matters: it checks that user2 is forwarded untouched.
        const int marker = 0;
        EXPECT_EQ(dst.ApplyRoutine(recordCall, src, c.wholeSource ? nullptr : &c.rect, c.x, c.y,
                                   &call, &marker),
                  7)
            << c.what;
        ASSERT_EQ(call.calls, 1) << c.what;
        EXPECT_EQ(call.rect, c.memoryRect)
            << c.what << ": got " << call.rect.left << "," << call.rect.top << ","
            << call.rect.right << "," << call.rect.bottom;
        EXPECT_EQ(call.x, c.memoryX) << c.what;
        EXPECT_EQ(call.y, c.memoryY) << c.what;
        EXPECT_EQ(call.dst, dst.pixels());
        EXPECT_EQ(call.src, src.pixels());
        EXPECT_EQ(call.dstBytes, 3);
        EXPECT_EQ(call.srcBytes, 1);
        EXPECT_EQ(call.dstStride, dst.stride());
        EXPECT_EQ(call.srcStride, src.stride());
        EXPECT_EQ(call.user2, &marker);
    }
}

// Each case clips to nothing, through an origin at or past the destination's edges or a source
// rectangle that is outside, empty or inverted. ApplyRoutine must then return 0 without calling
// the routine. An inverted rectangle such as {5,5,2,2} counts as empty and is not swapped.
TEST(ImageBuffer, ApplyRoutineCallsNothingWhenNothingIsLeft) {
    struct Case {
        const char* what;
        PixelRect rect;
        int32_t x, y;
    };
    const Case cases[] = {
        {"origin at the right edge", {0, 0, 8, 6}, 8, 0},
        {"origin below the bottom", {0, 0, 8, 6}, 0, 6},
        {"left of the destination", {0, 0, 8, 6}, -8, 0},
        {"rectangle outside the source", {10, 10, 12, 12}, 0, 0},
        {"rectangle before the source", {-5, -5, -1, -1}, 0, 0},
        {"empty rectangle", {2, 2, 2, 5}, 0, 0},
        {"inverted rectangle", {5, 5, 2, 2}, 0, 0},
    };
    ImageBuffer dst;
    ImageBuffer src;
    ASSERT_TRUE(dst.Create(8, 6, 8));
    ASSERT_TRUE(src.Create(8, 6, 8));
    for (const Case& c : cases) {
        Call call;
        EXPECT_EQ(dst.ApplyRoutine(recordCall, src, &c.rect, c.x, c.y, &call, nullptr), 0)
            << c.what;
        EXPECT_EQ(call.calls, 0) << c.what;
    }
    // A null routine, an empty destination and an empty source each return 0 before any call, and
    // the shared counter stays at zero across all three.
    Call call;
    ImageBuffer empty;
    EXPECT_EQ(dst.ApplyRoutine(nullptr, src, nullptr, 0, 0, &call, nullptr), 0);
    EXPECT_EQ(empty.ApplyRoutine(recordCall, src, nullptr, 0, 0, &call, nullptr), 0);
    EXPECT_EQ(dst.ApplyRoutine(recordCall, empty, nullptr, 0, 0, &call, nullptr), 0);
    EXPECT_EQ(call.calls, 0);
}

struct ScaledCall {
    int calls = 0;
    PixelRect dstRect;
    PixelRect srcRect;
    int32_t sizes[4] = {};
    uint16_t dstBytes = 0;
    uint16_t srcBytes = 0;
    uint32_t dstStride = 0;
    uint32_t srcStride = 0;
};

// Copies the rectangles, the four image sizes, byte counts and strides into the ScaledCall reached
// through user1. It always returns 1, so a 0 from ApplyScaled can only come from a refusal before
// the call.
int recordScaled(uint8_t*, const uint8_t*, const PixelRect& dstRect, const PixelRect& srcRect,
                 int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight,
                 uint16_t dstBytes, uint16_t srcBytes, uint32_t dstStride, uint32_t srcStride,
                 const void* user1, const void*) {
    auto* call = static_cast<ScaledCall*>(const_cast<void*>(user1));
    ++call->calls;
    call->dstRect = dstRect;
    call->srcRect = srcRect;
    call->sizes[0] = dstWidth;
    call->sizes[1] = dstHeight;
    call->sizes[2] = srcWidth;
    call->sizes[3] = srcHeight;
    call->dstBytes = dstBytes;
    call->srcBytes = srcBytes;
    call->dstStride = dstStride;
    call->srcStride = srcStride;
    return 1;
}

// With null rectangles the whole of each image is passed, here a 328 x 247 display and a 656 x 494
// picture twice its size. The sizes arrive as destination width and height, then source width and
// height.
TEST(ImageBuffer, ApplyScaledPassesRectanglesInsideTheImages) {
    ImageBuffer display;
    ImageBuffer picture;
    ASSERT_TRUE(display.Create(328, 247, 24));
    ASSERT_TRUE(picture.Create(656, 494, 32));
    ScaledCall call;
    EXPECT_EQ(display.ApplyScaled(recordScaled, picture, nullptr, nullptr, &call, nullptr), 1);
    EXPECT_EQ(call.dstRect, (PixelRect{0, 0, 328, 247}));
    EXPECT_EQ(call.srcRect, (PixelRect{0, 0, 656, 494}));
    EXPECT_EQ(std::vector<int32_t>(call.sizes, call.sizes + 4),
              (std::vector<int32_t>{328, 247, 656, 494}));
    EXPECT_EQ(call.dstBytes, 3);
    EXPECT_EQ(call.srcBytes, 4);
    EXPECT_EQ(call.dstStride, display.stride());
    EXPECT_EQ(call.srcStride, picture.stride());

    const PixelRect inner{10, 20, 30, 40};
    // The first rectangle belongs to the source and the second to the destination. Unlike with
    // ApplyRoutine, the source rectangle reaches the routine as given rather than flipped into
    // memory rows.
    EXPECT_EQ(display.ApplyScaled(recordScaled, picture, &inner, &inner, &call, nullptr), 1);
    EXPECT_EQ(call.srcRect, inner);
    EXPECT_EQ(call.calls, 2);

    // Rectangles reaching outside their image would let the routine read or
    // write outside it: refused.
    const PixelRect outside[] = {{0, 0, 329, 10}, {-1, 0, 5, 5}, {3, 3, 3, 9}, {5, 5, 2, 2}};
    // Each destination rectangle reaches past the 328-pixel width, starts left of the image, or is
    // empty or inverted.
    for (const PixelRect& rect : outside) {
        EXPECT_EQ(display.ApplyScaled(recordScaled, picture, nullptr, &rect, &call, nullptr), 0);
    }
    // The source rectangle's bottom of 495 is one row past the picture's 494.
    const PixelRect tooLow{0, 400, 10, 495};
    EXPECT_EQ(display.ApplyScaled(recordScaled, picture, &tooLow, nullptr, &call, nullptr), 0);
    ImageBuffer empty;
    EXPECT_EQ(empty.ApplyScaled(recordScaled, picture, nullptr, nullptr, &call, nullptr), 0);
    EXPECT_EQ(display.ApplyScaled(nullptr, picture, nullptr, nullptr, &call, nullptr), 0);
    // Still two calls: no refused request reached the routine.
    EXPECT_EQ(call.calls, 2);
}

// An 8-bit image copied into a 24-bit one goes through the gray palette, so each source value
// lands unchanged in all three channels of its pixel.
TEST(ImageBuffer, CopyRectExpandsTheGrayPalette) {
    ImageBuffer gray;
    ImageBuffer rgb;
    ASSERT_TRUE(gray.Create(3, 2, 8));
    ASSERT_TRUE(rgb.Create(3, 2, 24));
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t x = 0; x < 3; ++x) {
            // Values 1, 2, 3 and 101, 102, 103 differ per pixel and per row, so a shifted or
            // flipped row would be caught.
            gray.row(r)[x] = static_cast<uint8_t>(100 * r + x + 1);
        }
    }
    ASSERT_TRUE(rgb.CopyRect(gray, nullptr, 0, 0));
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t x = 0; x < 3; ++x) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(rgb.row(r)[3 * x + c], gray.row(r)[x]) << r << "," << x;
            }
        }
    }
    ImageBuffer wide;
    ASSERT_TRUE(wide.Create(3, 2, 48));
    EXPECT_FALSE(rgb.CopyRect(wide, nullptr, 0, 0)) << "no device context at 48 bits";
    EXPECT_FALSE(wide.CopyRect(rgb, nullptr, 0, 0));
}

// Indices 0 to 5 map to 8, 16, 24, 32, 48 and 64 bits. Modes 1, 4 and 5 read 16-bit raw data and
// the rest 8-bit; only mode 0 is gray, and only modes 2 and up have a demosaic routine and hue and
// saturation.
TEST(ColourMode, MapsBitsAndIndices) {
    const int bits[] = {8, 16, 24, 32, 48, 64};
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(colourModeIndexForBits(bits[index]), index);
        EXPECT_EQ(bitsForColourModeIndex(index), bits[index]);
        const ColourMode* mode = colourModeByIndex(index);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->bytesPerPixel * 8, bits[index]);
        EXPECT_EQ(mode->rawBits, index == 1 || index >= 4 ? 16 : 8);
        EXPECT_EQ(mode->demosaicInterior != nullptr, index >= 2);
        EXPECT_EQ(mode->hueSaturation, index >= 2);
        EXPECT_EQ(mode->grayMode, index == 0);
    }
    // Bit counts outside the table give -1, including near misses such as 15 and 17 and the
    // negative -8.
    for (const int wrong : {0, 1, 12, 15, 17, 40, 96, -8}) {
        EXPECT_EQ(colourModeIndexForBits(wrong), -1) << wrong;
    }
    for (const int wrong : {-1, 6, 100}) {
        EXPECT_EQ(bitsForColourModeIndex(wrong), -1) << wrong;
        EXPECT_EQ(colourModeByIndex(wrong), nullptr) << wrong;
    }
}

// Each case lists the slots a mode must size to 164 x 123, with their depths. Every other slot
// among the first six must stay empty, the Scratch slot takes the output depth, and prepare leaves
// Display empty.
TEST(ImageSet, PrepareSizesTheBuffersOfTheColourMode) {
    struct Case {
        int index;
        std::vector<std::pair<ImageSlot, uint16_t>> sized;
        uint16_t outputBits;
    };
    const Case cases[] = {
        {0, {{ImageSlot::Raw8, 8}, {ImageSlot::Rgb24, 24}}, 8},
        {1, {{ImageSlot::Raw8, 8}, {ImageSlot::Raw16, 16}}, 16},
        {2, {{ImageSlot::Raw8, 8}, {ImageSlot::Rgb24, 24}}, 24},
        {3, {{ImageSlot::Raw8, 8}, {ImageSlot::Rgb24, 24}, {ImageSlot::Rgb32, 32}}, 32},
        {4, {{ImageSlot::Raw16, 16}, {ImageSlot::Rgb24, 24}, {ImageSlot::Rgb48, 48}}, 48},
        {5, {{ImageSlot::Raw16, 16}, {ImageSlot::Rgb24, 24}, {ImageSlot::Rgb64, 64}}, 64},
    };
    for (const Case& c : cases) {
        ImageSet images;
        ASSERT_TRUE(images.prepare(c.index, 164, 123)) << c.index;
        uint32_t sizedSlots = 0;
        for (const auto& [slot, bits] : c.sized) {
            const ImageBuffer& image = images.buffer(slot);
            EXPECT_EQ(image.width(), 164) << c.index;
            EXPECT_EQ(image.height(), 123) << c.index;
            EXPECT_EQ(image.bitsPerPixel(), bits) << c.index;
            // The check below compares this mask with 1 << slot, so slotBit must give bit n for
            // slot n over the first six slots.
            sizedSlots |= slotBit(slot);
        }
        for (int slot = 0; slot < 6; ++slot) {
            if ((sizedSlots & (1u << slot)) == 0) {
                EXPECT_TRUE(images.buffer(static_cast<ImageSlot>(slot)).empty())
                    << "mode " << c.index << " slot " << slot;
            }
        }
        const ImageBuffer& scratch = images.buffer(ImageSlot::Scratch);
        EXPECT_EQ(scratch.bitsPerPixel(), c.outputBits) << c.index;
        EXPECT_EQ(scratch.width(), 164);
        EXPECT_EQ(images.output(c.index)->bitsPerPixel(), c.outputBits);
        EXPECT_EQ(images.raw(c.index)->bitsPerPixel(), c.index == 1 || c.index >= 4 ? 16 : 8);
        // Raw8 is sized only in modes 0 to 3, and there it carries the gray palette.
        if (c.index <= 3) {
            EXPECT_TRUE(hasGrayPalette(images.buffer(ImageSlot::Raw8).info().bmiColors));
        }
        EXPECT_TRUE(images.buffer(ImageSlot::Display).empty());
    }
    // An index past 5 or a zero width fails, and out-of-range indices give null buffers.
    ImageSet images;
    EXPECT_FALSE(images.prepare(6, 10, 10));
    EXPECT_FALSE(images.prepare(2, 0, 10));
    EXPECT_EQ(images.raw(-1), nullptr);
    EXPECT_EQ(images.output(6), nullptr);
}

// Preparing mode 2 after mode 5 resizes only mode 2's slots, so Rgb64 keeps the 20-pixel width
// from mode 5. destroyAll then empties every one of the kImageSlotCount slots.
TEST(ImageSet, PrepareKeepsBuffersOtherModesSized) {
    ImageSet images;
    ASSERT_TRUE(images.prepare(5, 20, 10));
    ASSERT_TRUE(images.prepare(2, 8, 4));
    EXPECT_EQ(images.buffer(ImageSlot::Rgb64).width(), 20);
    EXPECT_EQ(images.buffer(ImageSlot::Rgb24).width(), 8);
    images.destroyAll();
    for (int slot = 0; slot < kImageSlotCount; ++slot) {
        EXPECT_TRUE(images.buffer(static_cast<ImageSlot>(slot)).empty()) << slot;
    }
}

// Frames alternate between two output images: the one published stays as
// it is while the next frame is produced into the other. In the 8- and
// 16-bit modes the output image is the raw image, which alternates with it.
TEST(ImageSet, FramesAreProducedBesideThePublishedOutputImage) {
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        ImageSet images;
        ASSERT_TRUE(images.prepare(index, 12, 5));
        // Right after prepare, published() already has the output's format but is not output()
        // itself, so the first frame has another image to write into.
        const ImageBuffer& unpublished = images.published();
        EXPECT_EQ(unpublished.bitsPerPixel(), images.output(index)->bitsPerPixel());
        EXPECT_EQ(unpublished.width(), 12);
        EXPECT_NE(&unpublished, images.output(index));

        std::vector<const ImageBuffer*> produced;
        // Each frame fills its output with its own number, so reading frame - 1 from the published
        // image proves the previous frame stayed intact while the next was written.
        for (uint8_t frame = 1; frame <= 3; ++frame) {
            images.beginFrame(index);
            ImageBuffer& output = *images.output(index);
            EXPECT_NE(&output, &images.published()) << "frame " << int{frame};
            // Only modes 0 and 1 produce straight into the raw image.
            EXPECT_EQ(images.raw(index) == &output, index <= 1);
            std::memset(output.pixels(), frame, output.byteSize());
            if (frame > 1) {
                EXPECT_EQ(images.published().pixels()[0], frame - 1) << "kept while producing";
            }
            images.publishOutput(index);
            EXPECT_EQ(&images.published(), &output);
            produced.push_back(&output);
        }
        // Three frames over two images: the first and third share a buffer, and the second uses
        // the other.
        EXPECT_EQ(produced[0], produced[2]) << "two output images, used in turn";
        EXPECT_NE(produced[0], produced[1]);

        // A new preparation starts again from an empty published image.
        ASSERT_TRUE(images.prepare(index, 12, 5));
        // The published image is zeroed again and is still not the one the next frame writes into.
        EXPECT_EQ(images.published().pixels()[0], 0);
        EXPECT_NE(&images.published(), images.output(index));
    }
}

// prepareDisplay takes a mode index and a client size: modes 0 and 1 give an 8-bit gray display
// and mode 4 a 24-bit one. The same size and depth keep the existing memory, a new width
// reallocates, and a zero width or an unknown mode is refused.
TEST(ImageSet, DisplayImageFollowsTheClientArea) {
    ImageSet images;
    ASSERT_TRUE(images.prepareDisplay(1, 30, 20));
    const ImageBuffer& display = images.buffer(ImageSlot::Display);
    EXPECT_EQ(display.bitsPerPixel(), 8);
    EXPECT_TRUE(hasGrayPalette(display.info().bmiColors));
    const uint8_t* pixels = display.pixels();
    ASSERT_TRUE(images.prepareDisplay(0, 30, 20));
    EXPECT_EQ(display.pixels(), pixels) << "same size and depth: kept";
    ASSERT_TRUE(images.prepareDisplay(4, 30, 20));
    EXPECT_EQ(display.bitsPerPixel(), 24);
    ASSERT_TRUE(images.prepareDisplay(4, 31, 20));
    EXPECT_EQ(display.width(), 31);
    EXPECT_FALSE(images.prepareDisplay(4, 0, 20));
    EXPECT_FALSE(images.prepareDisplay(9, 31, 20));
}

}  // namespace
}  // namespace tavrin::imaging
