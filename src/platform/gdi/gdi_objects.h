// The objects behind bitmap and device-context handles, and the guarded table
// that maps handles to them. Used by the bitmap services only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>

#include "platform/gdi/drawing_surface.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/pixel_memory.h"

namespace tavrin::platform::gdi {

struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    bool bottomUp = true;
    uint16_t bitsPerPixel = 0;
    uint32_t stride = 0;
    bool stock = false;
    PixelMemory pixels;
    std::array<RGBQUAD, 256> colours{};
    HDC selectedInto = nullptr;  // guarded by the table's mutex
};

struct DeviceContext {
    // A memory device context draws into its selected bitmap; a surface
    // device context into its surface.
    std::shared_ptr<Bitmap> bitmap;
    HGDIOBJ bitmapHandle = nullptr;
    std::shared_ptr<DrawingSurface> surface;
};

// What one blit reads or writes, taken from a device context under the
// table's lock: the references keep the pixels alive after the lock is
// released, and the palette is a copy.
struct Target {
    SurfaceView view;
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<DrawingSurface> surface;  // needs lock/unlock around use
    std::array<RGBQUAD, 256> colours{};
};

class ObjectTable {
  public:
    static ObjectTable& instance();

    HBITMAP addBitmap(std::shared_ptr<Bitmap> bitmap);
    HDC addDeviceContext(std::shared_ptr<DeviceContext> dc);

    // Handle of the 1 x 1 bitmap that a new memory device context holds.
    HGDIOBJ stockBitmap() const { return stockHandle_; }

    HGDIOBJ select(HDC dc, HGDIOBJ object);
    bool deleteObject(HGDIOBJ object);
    bool deleteDeviceContext(HDC dc);

    // Palette of the 8-bit bitmap selected into dc; the number of entries
    // copied (0 for anything else).
    UINT setColours(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
    UINT getColours(HDC dc, UINT start, UINT count, RGBQUAD* colours);

    // Fills target for dc; false for an unknown handle.
    bool resolve(HDC dc, Target& target);

  private:
    ObjectTable();

    using Object = std::variant<std::shared_ptr<Bitmap>, std::shared_ptr<DeviceContext>>;
    uintptr_t insert(Object object);
    // The object of handle when it is a Kind; nullptr for an unknown
    // handle or one of another kind.
    template <typename Kind>
    std::shared_ptr<Kind> find(const void* handle);
    std::shared_ptr<Bitmap> findBitmap(HGDIOBJ handle);
    std::shared_ptr<DeviceContext> findDeviceContext(HDC handle);

    std::mutex mutex_;
    std::unordered_map<uintptr_t, Object> objects_;
    uintptr_t next_ = 0x100;
    HGDIOBJ stockHandle_ = nullptr;
};

}  // namespace tavrin::platform::gdi
