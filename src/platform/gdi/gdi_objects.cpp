/*
 * Maps handles to shared bitmap and device-context objects in one table guarded by a mutex. insert
 * numbers handles in steps of 4 from 0x100, and find also checks that a handle is of the expected
 * kind. The public methods that touch the table lock the mutex first. select and the delete
 * functions keep each non-stock bitmap's selectedInto in step with the device context holding it,
 * so a selected bitmap is neither deleted nor selected twice. resolve hands blits shared
 * references and a palette copy that stay usable after the lock is released.
 */
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>

namespace tavrin::platform::gdi {

namespace {

// The handle's pointer value is the map key and is never dereferenced.
uintptr_t key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

template <typename Handle>
Handle handleOf(uintptr_t key) {
    return reinterpret_cast<Handle>(key);
}

// The device context lets go of its bitmap, which may then be selected
// elsewhere or deleted.
void releaseSelectedBitmap(DeviceContext& dc) {
    // A stock bitmap can sit in many device contexts at once, so it never records one.
    if (dc.bitmap != nullptr && !dc.bitmap->stock) {
        dc.bitmap->selectedInto = nullptr;
    }
}

}  // namespace

ObjectTable& ObjectTable::instance() {
    // Never destroyed: image buffers owned by objects with static lifetime
    // may still release their handles while the process exits.
    static ObjectTable* const table = new ObjectTable;
    return *table;
}

// This is the table's first insert, so the stock bitmap's handle is 0x100.
ObjectTable::ObjectTable() {
    auto stock = std::make_shared<Bitmap>();
    stock->width = 1;
    stock->height = 1;
    stock->bitsPerPixel = 32;
    stock->stride = 4;
    stock->stock = true;
    // Four zero-filled bytes: one 32-bit pixel.
    stock->pixels = allocatePixelMemory(4);
    stockHandle_ = handleOf<HGDIOBJ>(insert(std::move(stock)));
}

uintptr_t ObjectTable::insert(Object object) {
    // Handles are never reused, so a stale one can never reach a new object.
    const uintptr_t handle = next_;
    // Handles run 0x100, 0x104, 0x108 and so on.
    next_ += 4;
    objects_.emplace(handle, std::move(object));
    return handle;
}

template <typename Kind>
std::shared_ptr<Kind> ObjectTable::find(const void* handle) {
    // Callers hold mutex_. The get_if below makes a handle of the other kind count as unknown.
    auto found = objects_.find(key(handle));
    if (found == objects_.end()) {
        return nullptr;
    }
    auto* object = std::get_if<std::shared_ptr<Kind>>(&found->second);
    return object != nullptr ? *object : nullptr;
}

std::shared_ptr<Bitmap> ObjectTable::findBitmap(HGDIOBJ handle) {
    return find<Bitmap>(handle);
}

std::shared_ptr<DeviceContext> ObjectTable::findDeviceContext(HDC handle) {
    return find<DeviceContext>(handle);
}

HBITMAP ObjectTable::addBitmap(std::shared_ptr<Bitmap> bitmap) {
    std::lock_guard lock(mutex_);
    return handleOf<HBITMAP>(insert(std::move(bitmap)));
}

HDC ObjectTable::addDeviceContext(std::shared_ptr<DeviceContext> dc) {
    std::lock_guard lock(mutex_);
    return handleOf<HDC>(insert(std::move(dc)));
}

HGDIOBJ ObjectTable::select(HDC dcHandle, HGDIOBJ object) {
    std::lock_guard lock(mutex_);
    auto dc = findDeviceContext(dcHandle);
    auto bitmap = findBitmap(object);
    // A surface device context never takes a bitmap.
    if (dc == nullptr || bitmap == nullptr || dc->surface != nullptr) {
        return nullptr;
    }
    HGDIOBJ previous = dc->bitmapHandle;
    // Reselecting the current bitmap returns it and leaves selectedInto unchanged.
    if (previous == object) {
        return previous;
    }
    if (!bitmap->stock && bitmap->selectedInto != nullptr) {
        return nullptr;  // a bitmap lives in one device context at a time
    }
    // The new bitmap was checked free above, so releasing the old one and claiming the new one
    // cannot stop halfway.
    releaseSelectedBitmap(*dc);
    if (!bitmap->stock) {
        bitmap->selectedInto = dcHandle;
    }
    dc->bitmap = std::move(bitmap);
    dc->bitmapHandle = object;
    return previous;
}

bool ObjectTable::deleteObject(HGDIOBJ object) {
    std::lock_guard lock(mutex_);
    auto bitmap = findBitmap(object);
    if (bitmap == nullptr) {
        return false;
    }
    if (bitmap->stock) {
        return true;
    }
    // A selected bitmap stays until select or DeleteDC lets go of it.
    if (bitmap->selectedInto != nullptr) {
        return false;
    }
    // Removes only the table's reference. A Target still holding the bitmap keeps its pixels alive
    // until that blit ends.
    objects_.erase(key(object));
    return true;
}

bool ObjectTable::deleteDeviceContext(HDC dcHandle) {
    std::lock_guard lock(mutex_);
    auto dc = findDeviceContext(dcHandle);
    if (dc == nullptr) {
        return false;
    }
    // Freeing the bitmap first lets it be deleted afterwards; it is not deleted here.
    releaseSelectedBitmap(*dc);
    objects_.erase(key(dcHandle));
    return true;
}

UINT ObjectTable::setColours(HDC dcHandle, UINT start, UINT count, const RGBQUAD* colours) {
    std::lock_guard lock(mutex_);
    auto dc = findDeviceContext(dcHandle);
    if (dc == nullptr || dc->bitmap == nullptr || dc->bitmap->stock ||
        dc->bitmap->bitsPerPixel > 8 || colours == nullptr || start >= 256) {
        return 0;
    }
    // Clamps to the palette's end: start 250 with count 10 copies 6. A count of 0 returns 0, the
    // same as a failure.
    const UINT copied = std::min<UINT>(count, 256 - start);
    std::memcpy(dc->bitmap->colours.data() + start, colours, copied * sizeof(RGBQUAD));
    return copied;
}

UINT ObjectTable::getColours(HDC dcHandle, UINT start, UINT count, RGBQUAD* colours) {
    std::lock_guard lock(mutex_);
    auto dc = findDeviceContext(dcHandle);
    if (dc == nullptr || dc->bitmap == nullptr || dc->bitmap->stock ||
        dc->bitmap->bitsPerPixel > 8 || colours == nullptr || start >= 256) {
        return 0;
    }
    const UINT copied = std::min<UINT>(count, 256 - start);
    std::memcpy(colours, dc->bitmap->colours.data() + start, copied * sizeof(RGBQUAD));
    return copied;
}

bool ObjectTable::resolve(HDC dcHandle, Target& target) {
    std::lock_guard lock(mutex_);
    auto dc = findDeviceContext(dcHandle);
    if (dc == nullptr) {
        return false;
    }
    // Cleared first so no field from an earlier use survives.
    target = Target{};
    if (dc->surface != nullptr) {
        // Only the surface is set; blit fills the view when it locks the surface.
        target.surface = dc->surface;
        return true;
    }
    const Bitmap& bitmap = *dc->bitmap;
    target.bitmap = dc->bitmap;
    target.view.pixels = bitmap.pixels.get();
    target.view.width = bitmap.width;
    target.view.height = bitmap.height;
    target.view.stride = bitmap.stride;
    target.view.bitsPerPixel = bitmap.bitsPerPixel;
    target.view.bottomUp = bitmap.bottomUp;
    if (bitmap.bitsPerPixel == 8) {
        // view.colours points into this Target's own copy, so it is valid only while this Target
        // stays where it is.
        target.colours = bitmap.colours;
        target.view.colours = target.colours.data();
    }
    return true;
}

}  // namespace tavrin::platform::gdi
