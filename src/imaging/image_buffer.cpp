/*
 * Wraps one frame as a Windows device-independent bitmap, or as plain pixel memory for depths the
 * bitmap call refuses, and hands its pixels to external pixel routines. Create and CreateLike fill
 * the header and palette in info_ and then call allocate, which makes the DIB section and a memory
 * device context with the bitmap selected into it, and sets pixels_. Destroy undoes all of that,
 * and both creators call it first, so a failure leaves the buffer empty. ApplyRoutine clips its
 * rectangles and ApplyScaled checks them; both then pass raw pointers, strides and pixel sizes to
 * the routine.
 */
#include "imaging/image_buffer.h"

#include <algorithm>

#include "platform/gdi/gdi_bitmap.h"
#include "platform/gdi/gdi_blit.h"

namespace tavrin::imaging {

namespace {

bool supportedDepth(uint16_t bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

bool insideImage(const PixelRect& rect, int32_t width, int32_t height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= width && rect.bottom <= height;
}

}  // namespace

uint32_t strideFor(int32_t width, uint16_t bitsPerPixel) {
    if (width <= 0) {
        return 0;
    }
    // Whole bytes per pixel times width, in 64 bits, rounded up to a multiple of 4: width 3 at 24
    // bits is 9 bytes, padded to 12.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * (bitsPerPixel / 8);
    return static_cast<uint32_t>((rowBytes + 3) / 4 * 4);
}

ImageBuffer::ImageBuffer() {
    info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
}

ImageBuffer::~ImageBuffer() {
    Destroy();
}

bool ImageBuffer::Create(int32_t width, int32_t height, uint16_t bitsPerPixel) {
    Destroy();
    if (width <= 0 || height <= 0 || !supportedDepth(bitsPerPixel)) {
        return false;
    }
    const uint32_t stride = strideFor(width, bitsPerPixel);
    // The size limit is checked before anything is allocated, in 64 bits so that stride times
    // height cannot wrap.
    if (static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > platform::kMaxPixelMemory) {
        return false;
    }
    BITMAPINFOHEADER& header = info_.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitsPerPixel;
    header.biCompression = BI_RGB;
    width_ = width;
    height_ = height;
    stride_ = stride;
    bits_ = bitsPerPixel;
    // The palette goes into info_ before allocate so that the DIB section is created with it; dc_
    // is still null here, so only the header table is written.
    if (bitsPerPixel == 8) {
        SetGrayPalette();
    }
    // Destroy releases whatever allocate made before it failed.
    if (!allocate(nullptr)) {
        Destroy();
        return false;
    }
    return true;
}

bool ImageBuffer::CreateLike(const ImageBuffer& other) {
    // Checked before Destroy, because destroying this buffer would also empty other when both are
    // the same object.
    if (&other == this || other.width_ <= 0 || other.height_ <= 0 || other.bits_ == 0) {
        return false;
    }
    Destroy();
    info_ = other.info_;
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    bits_ = other.bits_;
    // other's device context is handed to CreateDIBSection; it is null for plain-memory depths.
    // info_ already carries other's palette.
    if (!allocate(other.dc_)) {
        Destroy();
        return false;
    }
    return true;
}

bool ImageBuffer::allocate(HDC likeDc) {
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(likeDc, &info_, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr) {
        // Depths that the bitmap services refuse live in plain memory.
        plain_ = platform::allocatePixelMemory(byteSize());
        // dc_ stays null on this path, so CopyRect refuses such a buffer while pixel routines
        // still reach its memory.
        pixels_ = plain_.get();
        return pixels_ != nullptr;
    }
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) {
        return false;
    }
    // The object that was selected before is kept so that Destroy can put it back before deleting
    // the context.
    previous_ = SelectObject(dc_, bitmap_);
    if (previous_ == nullptr) {
        return false;
    }
    pixels_ = static_cast<uint8_t*>(bits);
    return true;
}

void ImageBuffer::Destroy() {
    // The bitmap is selected out before the context and the bitmap are deleted, since GDI objects
    // are not to be deleted while selected into a context.
    if (dc_ != nullptr && previous_ != nullptr) {
        SelectObject(dc_, previous_);
    }
    if (dc_ != nullptr) {
        DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
    plain_.reset();
    dc_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
    stride_ = 0;
    bits_ = 0;
    // The header is cleared, but biSize is set again as after construction.
    info_ = BITMAPINFO{};
    info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
}

void ImageBuffer::SetGrayPalette() {
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        info_.bmiColors[i] = RGBQUAD{level, level, level, 0};
    }
    // With a device context, the bitmap's own colour table is updated too; otherwise only info_
    // changes.
    if (dc_ != nullptr) {
        SetDIBColorTable(dc_, 0, 256, info_.bmiColors);
    }
}

bool ImageBuffer::CopyRect(const ImageBuffer& source, const PixelRect* rect, int32_t x, int32_t y) {
    if (dc_ == nullptr || source.dc_ == nullptr) {
        return false;
    }
    const PixelRect whole{0, 0, source.width_, source.height_};
    const PixelRect& r = rect != nullptr ? *rect : whole;
    return BitBlt(dc_, x, y, r.width(), r.height(), source.dc_, r.left, r.top, SRCCOPY) != FALSE;
}

int ImageBuffer::ApplyRoutine(PixelRoutine routine, const ImageBuffer& source,
                              const PixelRect* srcRect, int32_t x, int32_t y, const void* user1,
                              const void* user2) {
    if (routine == nullptr || empty() || source.empty()) {
        return 0;
    }
    // Everything below is in GDI coordinates (row 0 = last memory row), in
    // 64 bits so that no placement can overflow.
    const PixelRect whole{0, 0, source.width_, source.height_};
    const PixelRect& r = srcRect != nullptr ? *srcRect : whole;
    int64_t srcLeft = r.left;
    int64_t srcTop = r.top;
    int64_t srcRight = r.right;
    int64_t srcBottom = r.bottom;
    int64_t dstLeft = x;
    int64_t dstTop = y;
    int64_t dstRight = static_cast<int64_t>(x) + (srcRight - srcLeft);
    int64_t dstBottom = static_cast<int64_t>(y) + (srcBottom - srcTop);

    // Clip the placement to the destination and move the source by the cut.
    if (dstLeft < 0) {
        // Example: x = -10 with a source rect from 0 to 50 gives dstLeft 0, srcLeft 10 and
        // dstRight 40.
        srcLeft -= dstLeft;
        dstLeft = 0;
    }
    if (dstTop < 0) {
        srcTop -= dstTop;
        dstTop = 0;
    }
    if (dstRight > width_) {
        srcRight -= dstRight - width_;
        dstRight = width_;
    }
    if (dstBottom > height_) {
        srcBottom -= dstBottom - height_;
        dstBottom = height_;
    }
    // Clip the source to its image and move the placement by that cut.
    if (srcLeft < 0) {
        // A negative source edge moves the placement right or down by the same amount; the far
        // source edges are cut to the source size without moving the placement.
        dstLeft -= srcLeft;
        srcLeft = 0;
    }
    if (srcTop < 0) {
        dstTop -= srcTop;
        srcTop = 0;
    }
    srcRight = std::min<int64_t>(srcRight, source.width_);
    srcBottom = std::min<int64_t>(srcBottom, source.height_);
    // After both clips the placement may start outside the destination, or nothing may be left of
    // the source; then the routine is not called.
    if (srcRight <= srcLeft || srcBottom <= srcTop || dstLeft >= width_ || dstTop >= height_) {
        return 0;
    }
    // Recomputed because cutting srcBottom to the source height did not adjust dstBottom, and
    // memoryY depends on it.
    dstBottom = dstTop + (srcBottom - srcTop);

    // To memory rows: GDI row g of a bottom-up bitmap is memory row h - 1 - g.
    const PixelRect memoryRect{
        static_cast<int32_t>(srcLeft), static_cast<int32_t>(source.height_ - srcBottom),
        static_cast<int32_t>(srcRight), static_cast<int32_t>(source.height_ - srcTop)};
    // Example: a source 10 rows high with GDI rows 2 to 5 becomes memory rows 5 to 8; a
    // destination 20 rows high with dstTop 3 and a 3-row run gives dstBottom 6 and memory row 14.
    const auto memoryX = static_cast<int32_t>(dstLeft);
    const auto memoryY = static_cast<int32_t>(height_ - dstBottom);
    return routine(pixels_, source.pixels_, memoryRect, memoryX, memoryY, bytesPerPixel(),
                   source.bytesPerPixel(), stride_, source.stride_, user1, user2);
}

int ImageBuffer::ApplyScaled(ScaledPixelRoutine routine, const ImageBuffer& source,
                             const PixelRect* srcRect, const PixelRect* dstRect, const void* user1,
                             const void* user2) {
    if (routine == nullptr || empty() || source.empty()) {
        return 0;
    }
    const PixelRect src =
        srcRect != nullptr ? *srcRect : PixelRect{0, 0, source.width_, source.height_};
    const PixelRect dst = dstRect != nullptr ? *dstRect : PixelRect{0, 0, width_, height_};
    // There is no clipping here: an empty rectangle, or one reaching outside its image, makes the
    // call return 0.
    if (!insideImage(src, source.width_, source.height_) || !insideImage(dst, width_, height_)) {
        return 0;
    }
    // The destination rectangle and sizes are passed before the source ones, the reverse of this
    // method's parameter order.
    return routine(pixels_, source.pixels_, dst, src, width_, height_, source.width_,
                   source.height_, bytesPerPixel(), source.bytesPerPixel(), stride_, source.stride_,
                   user1, user2);
}

}  // namespace tavrin::imaging
