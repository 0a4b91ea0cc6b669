// Device-independent bitmaps, memory device contexts and blits.
#include "platform/gdi/gdi_bitmap.h"
#include "platform/gdi/gdi_blit.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/gdi/drawing_surface.h"

namespace tavrin::platform {
namespace {

// Builds the header that every bitmap in these tests starts from. It is uncompressed with one
// plane, and its 256 palette entries form a gray ramp: entry i has blue, green and red all equal
// to i. This is why an 8-bit pixel of value v reads back as gray v once it is converted to RGB.
BITMAPINFO headerFor(LONG width, LONG height, WORD bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        info.bmiColors[i] = RGBQUAD{level, level, level, 0};
    }
    return info;
}

// Rounds the bytes in one row up to a multiple of four. For example, width 5 at 24 bits is 15
// bytes and gives (15 + 3) / 4 * 4 = 16; at 8 bits it gives 8, and at 32 bits it gives 20.
uint32_t strideOf(LONG width, WORD bits) {
    return (width * bits / 8 + 3) / 4 * 4;
}

// A DIB section selected into its own memory device context.
class Dib {
  public:
    // Delegates to the BITMAPINFO constructor with the gray-ramp header. A negative height asks
    // for a top-down bitmap.
    Dib(LONG width, LONG height, WORD bits) : Dib(headerFor(width, height, bits)) {}
    // Stores the absolute height, so bytes() covers every row whichever way the bitmap runs. The
    // stride is computed here rather than asked of GDI.
    explicit Dib(const BITMAPINFO& info)
        : width_(info.bmiHeader.biWidth),
          height_(info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight),
          stride_(strideOf(info.bmiHeader.biWidth, info.bmiHeader.biBitCount)) {
        void* bits = nullptr;
        // The section is created without a file mapping. Its pixel pointer comes back through
        // bits, which stays null if creation fails.
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<uint8_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        // The context's original bitmap is kept so the destructor can put it back. If the bitmap
        // is still selected, deleting it would fail.
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~Dib() {
        // The original bitmap is restored before the context and the DIB are deleted. DeleteObject
        // only succeeds on a bitmap that no context holds, as SelectionAndDeletionFollowOwnership
        // shows.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    HDC dc() const { return dc_; }
    // Rows are indexed in memory order, not GDI order. In a bottom-up bitmap, memory row 0 is the
    // bottom of the picture.
    uint8_t* row(LONG memoryRow) { return pixels_ + static_cast<size_t>(memoryRow) * stride_; }
    // Covers padding too: a 5-wide 24-bit bitmap of height 3 gives 16 * 3 = 48 bytes.
    size_t bytes() const { return static_cast<size_t>(stride_) * height_; }
    uint8_t* pixels() { return pixels_; }
    // previous_ is null when SelectObject failed, so this also checks that the bitmap really was
    // selected.
    bool valid() const { return bitmap_ != nullptr && pixels_ != nullptr && previous_ != nullptr; }

  private:
    LONG width_;
    LONG height_;
    uint32_t stride_;
    HBITMAP bitmap_ = nullptr;
    uint8_t* pixels_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// An 8-bit bottom-up bitmap whose memory row r, column x holds 10 r + x.
std::unique_ptr<Dib> numberedGray(LONG width, LONG height) {
    auto dib = std::make_unique<Dib>(width, height, 8);
    for (LONG r = 0; r < height; ++r) {
        for (LONG x = 0; x < width; ++x) {
            // The value 10 r + x lets a test read off where a pixel came from. Row 2, column 3
            // holds 23. It stays below 256 for the sizes used here.
            dib->row(r)[x] = static_cast<uint8_t>(10 * r + x);
        }
    }
    return dib;
}

TEST(CreateDIBSection, RefusesWhatItCannotHold) {
    struct Case {
        const char* what;
        LONG width;
        LONG height;
        WORD bits;
        DWORD compression;
        WORD planes;
        UINT usage;
    };
    // Each case breaks exactly one field of an otherwise valid header, so a failure shows which
    // check is missing.
    const Case cases[] = {
        {"48 bits", 4, 4, 48, BI_RGB, 1, DIB_RGB_COLORS},
        {"64 bits", 4, 4, 64, BI_RGB, 1, DIB_RGB_COLORS},
        {"0 bits", 4, 4, 0, BI_RGB, 1, DIB_RGB_COLORS},
        {"12 bits", 4, 4, 12, BI_RGB, 1, DIB_RGB_COLORS},
        {"zero width", 0, 4, 24, BI_RGB, 1, DIB_RGB_COLORS},
        {"negative width", -4, 4, 24, BI_RGB, 1, DIB_RGB_COLORS},
        {"zero height", 4, 0, 24, BI_RGB, 1, DIB_RGB_COLORS},
        {"bit fields", 4, 4, 32, BI_BITFIELDS, 1, DIB_RGB_COLORS},
        {"two planes", 4, 4, 24, BI_RGB, 2, DIB_RGB_COLORS},
        {"palette indices", 4, 4, 8, BI_RGB, 1, DIB_PAL_COLORS},
        {"too large", 1 << 20, 1 << 20, 32, BI_RGB, 1, DIB_RGB_COLORS},
    };
    for (const Case& c : cases) {
        BITMAPINFO info = headerFor(c.width, c.height, c.bits);
        info.bmiHeader.biCompression = c.compression;
        info.bmiHeader.biPlanes = c.planes;
        // bits starts as a non-null value, so the next check proves that a failed call clears it
        // rather than leaving it alone.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, c.usage, &bits, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    const BITMAPINFO info = headerFor(4, 4, 24);
    void* bits = nullptr;
    // A missing header or a missing out-pointer must fail. So must a non-null section argument,
    // which this implementation does not support.
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    int section = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, &section, 0), nullptr);
}

TEST(CreateDIBSection, GivesZeroedRowsPaddedToFourBytes) {
    for (const WORD bits : {8, 16, 24, 32}) {
        for (const LONG height : {3, -3}) {
            Dib dib(5, height, bits);
            ASSERT_TRUE(dib.valid()) << bits;
            // Every byte of stride x height is there (the sanitizer build
            // checks) and starts at 0.
            for (size_t i = 0; i < dib.bytes(); ++i) {
                ASSERT_EQ(dib.pixels()[i], 0) << bits << " bits, byte " << i;
            }
            // Filling every byte lets the sanitizer catch a buffer shorter than stride x height.
            std::memset(dib.pixels(), 0xFF, dib.bytes());
        }
    }
}

// Walks one bitmap through selection, an ownership conflict, release and deletion. It then checks
// that every handle that was deleted is refused afterwards.
TEST(DeviceContexts, SelectionAndDeletionFollowOwnership) {
    const BITMAPINFO info = headerFor(2, 2, 24);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr);  // the 1 x 1 bitmap of a new context
    // A bitmap can be held by only one context, so this selection fails while first holds it.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "one context at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    // DeleteObject reports success on the stock bitmap but leaves it usable, as the two selections
    // after this line show.
    EXPECT_TRUE(DeleteObject(stock)) << "stock objects are never deleted";
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    // second's original bitmap is the same stock handle that first held. Every new context starts
    // with that one shared 1 x 1 bitmap, so it can be in two contexts at once.
    EXPECT_EQ(SelectObject(second, bitmap), stock);
    // Deleting second releases its hold on the bitmap, so the DeleteObject on the next line
    // succeeds.
    EXPECT_TRUE(DeleteDC(second));  // frees the bitmap
    EXPECT_TRUE(DeleteObject(bitmap));

    // Deleted handles are stale from now on.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteDC(second));
    // bitmap was deleted above, so this fails even though first is still alive.
    EXPECT_EQ(SelectObject(first, bitmap), nullptr);
    EXPECT_EQ(SelectObject(second, stock), nullptr);
    EXPECT_TRUE(DeleteDC(first));
}

// Every call that takes a context must return failure for null, deleted or invented handles, and
// must leave the live bitmap alone.
TEST(DeviceContexts, StaleAndMadeUpHandlesFailQuietly) {
    Dib live(4, 4, 24);
    const BITMAPINFO info = headerFor(2, 2, 24);
    void* bits = nullptr;
    HBITMAP freeBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC gone = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(gone));
    // Covers null, a context already deleted, a small integer, and a large value that was never
    // handed out.
    const HDC bogus[] = {nullptr, gone, reinterpret_cast<HDC>(0x7777),
                         reinterpret_cast<HDC>(uintptr_t{0xFFFFFFFFFFFF0000u})};
    RGBQUAD colours[4] = {};
    for (HDC dc : bogus) {
        EXPECT_FALSE(BitBlt(dc, 0, 0, 2, 2, live.dc(), 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(live.dc(), 0, 0, 2, 2, dc, 0, 0, SRCCOPY));
        EXPECT_FALSE(StretchBlt(dc, 0, 0, 2, 2, live.dc(), 0, 0, 1, 1, SRCCOPY));
        EXPECT_EQ(GetDIBColorTable(dc, 0, 4, colours), 0u);
        EXPECT_EQ(SetDIBColorTable(dc, 0, 4, colours), 0u);
        EXPECT_EQ(SelectObject(dc, freeBitmap), nullptr);
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_FALSE(DeleteObject(dc));  // a device context is not an object to delete
    }
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x7777)));
    EXPECT_EQ(SelectObject(live.dc(), reinterpret_cast<HGDIOBJ>(0x7777)), nullptr);
    EXPECT_TRUE(live.valid());
    // If any failed SelectObject above had selected freeBitmap, this delete would fail.
    EXPECT_TRUE(DeleteObject(freeBitmap)) << "never selected by the failed calls";
}

TEST(ColourTable, IsReadAndWrittenInRange) {
    BITMAPINFO info = headerFor(2, 2, 8);
    // RGBQUAD is ordered blue, green, red, reserved, so entry 7 has red 3.
    info.bmiColors[7] = RGBQUAD{1, 2, 3, 0};
    Dib dib(info);
    ASSERT_TRUE(dib.valid());
    RGBQUAD colours[256];
    ASSERT_EQ(GetDIBColorTable(dib.dc(), 0, 256, colours), 256u);
    EXPECT_EQ(colours[7].rgbRed, 3);  // taken from the header at creation
    EXPECT_EQ(colours[200].rgbGreen, 200);

    // Only the first two entries are given; the other eight are zero.
    const RGBQUAD written[10] = {{9, 8, 7, 0}, {6, 5, 4, 0}};
    // Entries 250 to 259 are requested, but only 250 through 255 exist, so the count is 6.
    EXPECT_EQ(SetDIBColorTable(dib.dc(), 250, 10, written), 6u) << "cut at entry 255";
    EXPECT_EQ(GetDIBColorTable(dib.dc(), 250, 2, colours), 2u);
    EXPECT_EQ(colours[0].rgbBlue, 9);
    // The second written entry {6, 5, 4} has red 4.
    EXPECT_EQ(colours[1].rgbRed, 4);
    // A start index at or past 256 writes nothing and reports 0.
    EXPECT_EQ(SetDIBColorTable(dib.dc(), 256, 1, written), 0u);
    EXPECT_EQ(GetDIBColorTable(dib.dc(), 0, 1, nullptr), 0u);

    Dib deep(2, 2, 24);
    // Only bitmaps of 8 bits or fewer have a colour table, so a 24-bit section reports 0 entries.
    EXPECT_EQ(GetDIBColorTable(deep.dc(), 0, 1, colours), 0u) << "no table above 8 bits";
    HDC empty = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDIBColorTable(empty, 0, 1, colours), 0u) << "stock bitmap";
    DeleteDC(empty);
}

// GDI row 0 is the top of the picture: the last memory row of a bitmap of
// positive height, the first of one of negative height.
TEST(BitBlt, CopiesInGdiCoordinates) {
    // Bottom-up 4 x 3 source: GDI row 0 is memory row 2, which holds 20 to 23.
    auto source = numberedGray(4, 3);
    struct Case {
        const char* what;
        LONG destHeight;
        int x, y, width, height, sourceX, sourceY;
        // expected destination memory rows as {row, column, value}
        std::vector<std::array<int, 3>> expected;
    };
    const Case cases[] = {
        // GDI source rows 0, 1 are memory rows 2, 1; destination GDI rows 1,
        // 2 of a 3-row bottom-up bitmap are memory rows 1, 0.
        {"bottom-up", 3, 0, 1, 2, 2, 1, 0, {{1, 0, 21}, {1, 1, 22}, {0, 0, 11}, {0, 1, 12}}},
        // The same into a top-down bitmap: destination memory rows 1, 2.
        {"top-down", -3, 0, 1, 2, 2, 1, 0, {{1, 0, 21}, {1, 1, 22}, {2, 0, 11}, {2, 1, 12}}},
    };
    for (const Case& c : cases) {
        Dib dest(4, c.destHeight, 8);
        ASSERT_TRUE(BitBlt(dest.dc(), c.x, c.y, c.width, c.height, source->dc(), c.sourceX,
                           c.sourceY, SRCCOPY))
            << c.what;
        // Counts the non-zero destination bytes. Every expected value is non-zero, so this count
        // equals the number of expected pixels only if nothing else was written.
        int written = 0;
        for (const auto& [r, x, value] : c.expected) {
            EXPECT_EQ(dest.row(r)[x], value) << c.what << " row " << r << " column " << x;
        }
        for (size_t i = 0; i < dest.bytes(); ++i) {
            written += dest.pixels()[i] != 0;
        }
        EXPECT_EQ(written, static_cast<int>(c.expected.size())) << c.what;
    }
}

TEST(BitBlt, ConvertsBetweenDepths) {
    BITMAPINFO info = headerFor(2, 1, 8);
    // Palette entries 1 and 2 are given distinct colours, so the expansion shows which entry each
    // pixel used.
    info.bmiColors[1] = RGBQUAD{10, 20, 30, 0};
    info.bmiColors[2] = RGBQUAD{200, 100, 50, 0};
    Dib palette(info);
    palette.row(0)[0] = 1;
    palette.row(0)[1] = 2;

    // The palette expands into B, G, R (and a fourth byte 0 at 32 bits).
    Dib rgb24(2, 1, 24);
    Dib rgb32(2, 1, 32);
    // The prefill shows that the fourth byte of each 32-bit pixel is written as 0, not left as it
    // was.
    std::memset(rgb32.pixels(), 0x55, rgb32.bytes());
    ASSERT_TRUE(BitBlt(rgb24.dc(), 0, 0, 2, 1, palette.dc(), 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(rgb32.dc(), 0, 0, 2, 1, palette.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(std::vector<int>(rgb24.row(0), rgb24.row(0) + 6),
              (std::vector<int>{10, 20, 30, 200, 100, 50}));
    EXPECT_EQ(std::vector<int>(rgb32.row(0), rgb32.row(0) + 8),
              (std::vector<int>{10, 20, 30, 0, 200, 100, 50, 0}));

    // 5-5-5 keeps the top five bits of each channel and widens them back.
    Dib rgb16(2, 1, 16);
    ASSERT_TRUE(BitBlt(rgb16.dc(), 0, 0, 2, 1, rgb24.dc(), 0, 0, SRCCOPY));
    // The first 24-bit pixel is (10, 20, 30) in B, G, R. The top five bits give 1, 2 and 3, packed
    // blue in bits 0-4, green in bits 5-9 and red in bits 10-14. The 16-bit pixel is stored low
    // byte first.
    EXPECT_EQ(rgb16.row(0)[0] | (rgb16.row(0)[1] << 8), (1 << 0) | (2 << 5) | (3 << 10));
    Dib back(2, 1, 24);
    ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 2, 1, rgb16.dc(), 0, 0, SRCCOPY));
    // Widening shifts each five-bit value left by three, so 1, 2 and 3 become 8, 16 and 24. The
    // lost low bits stay zero.
    EXPECT_EQ(std::vector<int>(back.row(0), back.row(0) + 3), (std::vector<int>{8, 16, 24}));

    // Into 8 bits: the nearest palette entry (a gray ramp here).
    Dib gray(2, 1, 8);
    ASSERT_TRUE(BitBlt(gray.dc(), 0, 0, 2, 1, rgb24.dc(), 0, 0, SRCCOPY));
    // Against a gray ramp, the nearest entry by summed squared distance is the mean of the three
    // channels, rounded: 20 for (10, 20, 30).
    EXPECT_EQ(gray.row(0)[0], 20);   // (10, 20, 30) is nearest to gray 20
    EXPECT_EQ(gray.row(0)[1], 117);  // (200, 100, 50): the mean 116.7
}

// Whole rows take a direct path, scaled or mirrored ones a general one:
// both give the same pixels.
TEST(BitBlt, DirectAndGeneralPathsAgree) {
    for (const WORD bits : {8, 24, 32}) {
        for (const LONG width : {1, 2, 5, 8}) {
            Dib source(width, 3, bits);
            for (size_t i = 0; i < source.bytes(); ++i) {
                // The pattern also fills the row padding. Any read of padding into the destination
                // would then show up as a mismatch.
                source.pixels()[i] = static_cast<uint8_t>(i * 37 + 11);
            }
            for (const WORD target : {24, 32}) {
                Dib direct(width, 3, target);
                Dib general(width, 3, target);
                ASSERT_TRUE(BitBlt(direct.dc(), 0, 0, width, 3, source.dc(), 0, 0, SRCCOPY));
                // Mirrored twice: the same picture through the general path.
                Dib mirrored(width, 3, bits);
                // A source rectangle with negative width mirrors it. Two mirrors give the original
                // picture, but they force the scaled path. The intermediate keeps the source
                // depth, so only the second blit converts.
                ASSERT_TRUE(StretchBlt(mirrored.dc(), 0, 0, width, 3, source.dc(), width, 0, -width,
                                       3, SRCCOPY));
                ASSERT_TRUE(StretchBlt(general.dc(), 0, 0, width, 3, mirrored.dc(), width, 0,
                                       -width, 3, SRCCOPY));
                // The targets are 24 and 32 bits only, so each pixel is a whole number of bytes.
                const size_t pixelBytes = target / 8;
                for (LONG r = 0; r < 3; ++r) {
                    for (LONG x = 0; x < width; ++x) {
                        for (size_t c = 0; c < pixelBytes; ++c) {
                            ASSERT_EQ(direct.row(r)[x * pixelBytes + c],
                                      general.row(r)[x * pixelBytes + c])
                                << bits << " to " << target << " bits, width " << width << ", row "
                                << r << ", column " << x << ", byte " << c;
                        }
                    }
                    // Nothing written past the pixels of a row.
                    for (size_t i = width * pixelBytes; i < strideOf(width, target); ++i) {
                        // A blit must not write padding: the destination starts zeroed, so any
                        // non-zero padding byte was written.
                        ASSERT_EQ(direct.row(r)[i], 0) << "padding of row " << r;
                    }
                }
                // In 24- and 32-bit layouts the first byte of a pixel is blue, so it must match
                // the source byte unchanged. For an 8-bit source that byte is a palette index and
                // is not compared.
                if (bits != 8) {
                    for (LONG x = 0; x < width; ++x) {
                        ASSERT_EQ(direct.row(1)[x * pixelBytes], source.row(1)[x * (bits / 8)]);
                    }
                }
            }
        }
    }
}

TEST(BitBlt, ClipsToBothBitmapsAndRefusesOtherOperations) {
    auto source = numberedGray(4, 4);
    Dib dest(3, 3, 8);
    // Source and destination both hang over the edges; only the overlap is
    // copied and nothing outside either bitmap is touched.
    ASSERT_TRUE(BitBlt(dest.dc(), -1, 2, 10, 10, source->dc(), 0, 0, SRCCOPY));
    // Destination GDI row 2 (memory row 0), columns 0 and 1, from source GDI
    // row 0 (memory row 3), columns 1 and 2.
    EXPECT_EQ(dest.row(0)[0], 31);
    EXPECT_EQ(dest.row(0)[1], 32);
    // Destination column 2 takes source column 3 from memory row 3, which holds 33.
    EXPECT_EQ(dest.row(0)[2], 33);
    // Memory row 1 is GDI row 1, above the destination rectangle that starts at GDI row 2, so it
    // stays 0.
    EXPECT_EQ(dest.row(1)[0], 0);

    Dib untouched(3, 3, 8);
    // A raster operation other than SRCCOPY is refused outright and leaves the destination
    // unwritten.
    constexpr DWORD kSrcPaint = 0x00EE0086;
    EXPECT_FALSE(BitBlt(untouched.dc(), 0, 0, 3, 3, source->dc(), 0, 0, kSrcPaint));
    EXPECT_EQ(untouched.row(0)[0], 0);
    // A destination rectangle wholly outside the bitmap clips to nothing, and the call still
    // succeeds.
    EXPECT_TRUE(BitBlt(untouched.dc(), 5, 5, 3, 3, source->dc(), 0, 0, SRCCOPY))
        << "entirely outside: nothing to do";
}

TEST(StretchBlt, MirrorsAndScales) {
    auto source = numberedGray(4, 3);
    struct Area {
        int x, y, width, height;
    };
    struct Case {
        const char* what;
        // Only width and height are used here; they size the destination bitmap.
        Area dest;                                 // bitmap size in width and height
        Area target;                               // destination rectangle
        Area from;                                 // source rectangle
        std::vector<std::vector<int>> memoryRows;  // expected destination, memory order
    };
    const Case cases[] = {
        {"negative source height: memory rows in reverse",
         {0, 0, 4, 3},
         {0, 0, 4, 3},
         {0, 3, 4, -3},
         {{20, 21, 22, 23}, {10, 11, 12, 13}, {0, 1, 2, 3}}},
        {"negative width: columns in reverse",
         {0, 0, 4, 3},
         {0, 0, 4, 3},
         {4, 0, -4, 3},
         {{3, 2, 1, 0}, {13, 12, 11, 10}, {23, 22, 21, 20}}},
        {"twice the size repeats pixels and rows",
         {0, 0, 8, 4},
         {0, 0, 8, 4},
         {0, 1, 4, 2},
         {{0, 0, 1, 1, 2, 2, 3, 3},
          {0, 0, 1, 1, 2, 2, 3, 3},
          {10, 10, 11, 11, 12, 12, 13, 13},
          {10, 10, 11, 11, 12, 12, 13, 13}}},
        {"half the size takes every second pixel",
         {0, 0, 2, 1},
         {0, 0, 2, 1},
         {0, 0, 4, 2},
         {{20, 22}}},
    };
    // In each case the expected rows follow from GDI order. With a source y of 3 and height -3,
    // the rows are read from the bottom up, so destination memory row 0 (GDI row 2) gets source
    // GDI row 0, which is memory row 2 and holds 20 to 23.
    for (const Case& c : cases) {
        Dib dest(c.dest.width, c.dest.height, 8);
        ASSERT_TRUE(StretchBlt(dest.dc(), c.target.x, c.target.y, c.target.width, c.target.height,
                               source->dc(), c.from.x, c.from.y, c.from.width, c.from.height,
                               SRCCOPY))
            << c.what;
        for (size_t r = 0; r < c.memoryRows.size(); ++r) {
            const uint8_t* row = dest.row(static_cast<LONG>(r));
            EXPECT_EQ(std::vector<int>(row, row + c.dest.width), c.memoryRows[r])
                << c.what << ", memory row " << r;
        }
    }
}

// A top-down 32-bit surface standing in for a window.
class FakeSurface : public DrawingSurface {
  public:
    // The pixel buffer is sized exactly width x height x 4, matching the stride that lock reports.
    FakeSurface(int32_t width, int32_t height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4) {}

    // Every call counts as a lock, even a refused one. A refused lock returns false without
    // filling the view.
    bool lock(SurfaceView& view) override {
        ++locks;
        if (refuse) {
            return false;
        }
        view.pixels = pixels_.data();
        view.width = width_;
        view.height = height_;
        view.stride = static_cast<uint32_t>(width_) * 4;
        view.bitsPerPixel = 32;
        view.bottomUp = false;
        return true;
    }
    // Records whether the blit wrote pixels, so a test can tell a surface that was drawn on from
    // one that was only read.
    void unlock(bool written) override {
        ++unlocks;
        lastWritten = written;
    }
    // Returns the first byte of pixel (r, x), counted from the top. In a 32-bit pixel that byte is
    // blue.
    const uint8_t* pixel(int32_t r, int32_t x) const {
        return pixels_.data() + (static_cast<size_t>(r) * width_ + x) * 4;
    }

    int locks = 0;
    int unlocks = 0;
    bool lastWritten = false;
    bool refuse = false;

  private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> pixels_;
};

TEST(SurfaceDC, ShowsMemoryRowZeroAtTheTopThroughAMirroredStretch) {
    auto surface = std::make_shared<FakeSurface>(4, 3);
    HDC window = createSurfaceDC(surface);
    ASSERT_NE(window, nullptr);
    auto picture = numberedGray(4, 3);
    // The picture is bottom-up, so the negative source height makes surface row r receive picture
    // memory row r. With the gray palette, blue equals the stored number, 10 r + x.
    ASSERT_TRUE(StretchBlt(window, 0, 0, 4, 3, picture->dc(), 0, 3, 4, -3, SRCCOPY));
    // One blit locks the surface exactly once and unlocks it once.
    EXPECT_EQ(surface->locks, 1);
    EXPECT_EQ(surface->unlocks, 1);
    EXPECT_TRUE(surface->lastWritten);
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(surface->pixel(r, x)[0], 10 * r + x) << "row " << r << " column " << x;
        }
    }

    // A surface that cannot be drawn now makes the blit fail, unlocked.
    surface->refuse = true;
    // The lock is refused, so there is nothing to unlock; the unlock count must not rise. The lock
    // count still rises.
    EXPECT_FALSE(BitBlt(window, 0, 0, 4, 3, picture->dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(surface->unlocks, 1);

    // Bitmaps cannot be selected into it; deleting it lets the surface go.
    const BITMAPINFO info = headerFor(2, 2, 24);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(SelectObject(window, bitmap), nullptr);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(window));
    // Only the test's own reference is left, so deleting the context dropped the one it held.
    EXPECT_EQ(surface.use_count(), 1);
    // Without a surface there is no context to create.
    EXPECT_EQ(createSurfaceDC(nullptr), nullptr);
}

TEST(SurfaceDC, ReadsBackIntoABitmap) {
    auto surface = std::make_shared<FakeSurface>(2, 2);
    HDC window = createSurfaceDC(surface);
    auto picture = numberedGray(2, 2);
    // Surface row 0 is picture GDI row 0, which is memory row 1 and holds 10 and 11.
    ASSERT_TRUE(BitBlt(window, 0, 0, 2, 2, picture->dc(), 0, 0, SRCCOPY));
    Dib copy(2, 2, 24);
    // The surface is the source here. Copy GDI row 0 is its memory row 1, so memory row 1 holds 10
    // and 11, and memory row 0 holds 0 and 1.
    ASSERT_TRUE(BitBlt(copy.dc(), 0, 0, 2, 2, window, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.row(0)[0], 0);
    // Byte 3 is the blue byte of the second 24-bit pixel in memory row 1, which is 11.
    EXPECT_EQ(copy.row(1)[3], 11);
    // Each blit locks the surface once, whether the surface is the destination or the source.
    EXPECT_EQ(surface->locks, 2);
    EXPECT_EQ(surface->unlocks, 2);
    DeleteDC(window);
}

// Handles are shared between threads: a blit that races a deletion either
// works or fails, never touches freed memory (the sanitizer builds check).
TEST(DeviceContexts, SurviveConcurrentUseAndDeletion) {
    std::atomic<bool> stop{false};
    std::atomic<HDC> shared{nullptr};
    // Creates and destroys 200 contexts. Each one is published only between creation and
    // destruction, so the other threads see live, stale and null handles.
    std::thread deleter([&] {
        for (int i = 0; i < 200; ++i) {
            auto dib = std::make_unique<Dib>(16, 16, 24);
            shared.store(dib->dc());
            std::this_thread::yield();
            shared.store(nullptr);
        }
        stop.store(true);
    });
    // One thread reads the shared context's pixels, the other its palette;
    // neither writes them, so only the handle table is shared.
    std::thread reader([&] {
        Dib mine(16, 16, 32);
        while (!stop.load()) {
            // The result is ignored. With a null or stale handle the blit must simply fail.
            BitBlt(mine.dc(), 0, 0, 16, 16, shared.load(), 0, 0, SRCCOPY);
        }
    });
    std::thread asker([&] {
        while (!stop.load()) {
            RGBQUAD colours[2] = {};
            HDC dc = shared.load();
            // The published contexts are 24-bit, so the colour-table calls find no table, as
            // ColourTable shows for GetDIBColorTable.
            GetDIBColorTable(dc, 0, 2, colours);
            SetDIBColorTable(dc, 0, 2, colours);
            // DeleteObject refuses a device context, as StaleAndMadeUpHandlesFailQuietly shows, so
            // this never deletes the deleter's context.
            DeleteObject(dc);
        }
    });
    deleter.join();
    reader.join();
    asker.join();
}

}  // namespace
}  // namespace tavrin::platform
