// An image buffer: one frame in a device-independent bitmap.
//
// It owns its bitmap, its memory device context and its pixel memory. Rows
// are padded to 4 bytes; memory row 0 is the top row of the picture. Depths
// that the bitmap services refuse (48 and 64 bits) get plain zero-filled
// memory without a device context: they can be processed and saved, never
// blitted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/pixel_routine.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/pixel_memory.h"

namespace tavrin::imaging {

// Bytes of one row of width pixels at bitsPerPixel, padded to 4 bytes.
uint32_t strideFor(int32_t width, uint16_t bitsPerPixel);

class ImageBuffer {
  public:
    ImageBuffer();
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // Replaces any previous content with a zero-filled image. Refuses a width
    // or height <= 0 and depths other than 8, 16, 24, 32, 48, 64. An 8-bit
    // image gets the gray palette. On failure the buffer is left empty.
    bool Create(int32_t width, int32_t height, uint16_t bitsPerPixel);
    // Same header, size, depth and palette as other, pixels zero-filled.
    // Refuses an empty other (and other being this buffer).
    bool CreateLike(const ImageBuffer& other);
    // Frees everything; the buffer is empty afterwards. Harmless when empty.
    void Destroy();

    // Palette entry i = gray level i, into the header and the bitmap.
    void SetGrayPalette();

    // BitBlt SRCCOPY of the source's rectangle (GDI coordinates; null means
    // the whole source) to (x, y) of this buffer. False when either buffer
    // has no device context.
    bool CopyRect(const ImageBuffer& source, const PixelRect* rect, int32_t x, int32_t y);

    // Runs routine with this buffer as destination (source may be this
    // buffer too). srcRect (null: whole source) and (x, y) are in GDI
    // coordinates of a bottom-up bitmap: row 0 is the last row in memory.
    // The placement is clipped to both buffers and converted to memory rows
    // before the call. Returns the routine's result, or 0 without calling it
    // when nothing is left after clipping or routine is null.
    int ApplyRoutine(PixelRoutine routine, const ImageBuffer& source, const PixelRect* srcRect,
                     int32_t x, int32_t y, const void* user1, const void* user2);

    // Runs a scaling routine. Null rectangles mean whole images; a rectangle
    // that is not inside its buffer makes it return 0 without the call.
    int ApplyScaled(ScaledPixelRoutine routine, const ImageBuffer& source, const PixelRect* srcRect,
                    const PixelRect* dstRect, const void* user1, const void* user2);

    bool empty() const { return pixels_ == nullptr; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint32_t stride() const { return stride_; }
    uint16_t bitsPerPixel() const { return bits_; }
    uint16_t bytesPerPixel() const { return static_cast<uint16_t>(bits_ / 8); }
    // stride x height.
    size_t byteSize() const { return static_cast<size_t>(stride_) * static_cast<size_t>(height_); }
    uint8_t* pixels() { return pixels_; }
    const uint8_t* pixels() const { return pixels_; }
    uint8_t* row(int32_t r) { return pixels_ + static_cast<size_t>(r) * stride_; }
    const uint8_t* row(int32_t r) const { return pixels_ + static_cast<size_t>(r) * stride_; }

    // The 40-byte header (biSize 40 even when empty) and the 256-entry
    // colour table, contiguous as a BITMAPINFO.
    const BITMAPINFOHEADER& header() const { return info_.bmiHeader; }
    const BITMAPINFO& info() const { return info_; }
    // Memory device context, nullptr for plain-memory depths and when empty.
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

  private:
    bool allocate(HDC likeDc);

    BITMAPINFO info_{};
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint8_t* pixels_ = nullptr;
    platform::PixelMemory plain_;  // pixels of depths without a bitmap
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t stride_ = 0;
    uint16_t bits_ = 0;
};

}  // namespace tavrin::imaging
