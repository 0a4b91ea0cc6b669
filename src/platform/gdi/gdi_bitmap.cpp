/*
 * Implements the GDI calls for DIB sections and memory device contexts on top of the shared object
 * table. CreateDIBSection checks the header, allocates the pixel memory, adds a Bitmap to the
 * table and hands the caller a pointer to its pixels. CreateCompatibleDC starts each context with
 * the stock bitmap selected, and SelectObject then swaps in the caller's bitmap. The other calls
 * forward to the table. createSurfaceDC makes a context that targets a DrawingSurface instead of a
 * bitmap.
 */
#include "platform/gdi/gdi_bitmap.h"

#include <cstdlib>
#include <memory>

#include "platform/gdi/drawing_surface.h"
#include "platform/gdi/gdi_objects.h"

using tavrin::platform::gdi::Bitmap;
using tavrin::platform::gdi::DeviceContext;
using tavrin::platform::gdi::ObjectTable;

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD /*offset*/) {
    // Cleared first, so every failure after this point leaves the caller's pointer at nullptr.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    // Only plain RGB colour tables and memory allocated here are supported; a file-mapping section
    // is refused.
    if (info == nullptr || bits == nullptr || section != nullptr || usage != DIB_RGB_COLORS) {
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int64_t width = header.biWidth;
    // A negative biHeight marks a top-down bitmap. Its magnitude is the height, and its sign sets
    // bottomUp below.
    const int64_t height = std::llabs(static_cast<int64_t>(header.biHeight));
    const WORD depth = header.biBitCount;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || width <= 0 || height <= 0 ||
        (depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
        return nullptr;
    }
    // Rows are padded to 4 bytes, so width 10 at 24 bits gives (30+3)/4*4 = 32. The 64-bit types
    // keep width*depth from overflowing.
    const int64_t stride = (width * depth / 8 + 3) / 4 * 4;
    const int64_t bytes = stride * height;
    // Checked before allocating, so an oversized header fails without touching memory.
    if (bytes > static_cast<int64_t>(tavrin::platform::kMaxPixelMemory)) {
        return nullptr;
    }
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->pixels = tavrin::platform::allocatePixelMemory(static_cast<size_t>(bytes));
    if (bitmap->pixels == nullptr) {
        return nullptr;
    }
    bitmap->width = static_cast<int32_t>(width);
    bitmap->height = static_cast<int32_t>(height);
    bitmap->bottomUp = header.biHeight > 0;
    bitmap->bitsPerPixel = depth;
    bitmap->stride = static_cast<uint32_t>(stride);
    if (depth == 8) {
        for (size_t i = 0; i < bitmap->colours.size(); ++i) {
            bitmap->colours[i] = info->bmiColors[i];
        }
    }
    // Taken before the move, because the local shared pointer is empty afterwards.
    void* memory = bitmap->pixels.get();
    HBITMAP handle = ObjectTable::instance().addBitmap(std::move(bitmap));
    *bits = memory;
    return handle;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
    auto& table = ObjectTable::instance();
    HDC handle = table.addDeviceContext(std::make_shared<DeviceContext>());
    table.select(handle, table.stockBitmap());
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    return ObjectTable::instance().select(dc, object);
}

BOOL DeleteObject(HGDIOBJ object) {
    return ObjectTable::instance().deleteObject(object) ? TRUE : FALSE;
}

BOOL DeleteDC(HDC dc) {
    return ObjectTable::instance().deleteDeviceContext(dc) ? TRUE : FALSE;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
    return ObjectTable::instance().setColours(dc, start, count, colours);
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
    return ObjectTable::instance().getColours(dc, start, count, colours);
}

namespace tavrin::platform {

HDC createSurfaceDC(std::shared_ptr<DrawingSurface> surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    // No bitmap is selected; blits reach the surface through its lock and unlock.
    auto dc = std::make_shared<DeviceContext>();
    dc->surface = std::move(surface);
    return gdi::ObjectTable::instance().addDeviceContext(std::move(dc));
}

}  // namespace tavrin::platform
