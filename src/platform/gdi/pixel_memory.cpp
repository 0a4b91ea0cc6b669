/*
 * Hands out zero-filled buffers aligned to 64 bytes. PixelMemoryDeleter frees them with the same
 * alignment, as aligned operator new[] requires.
 */
#include "platform/gdi/pixel_memory.h"

#include <cstring>
#include <new>

namespace tavrin::platform {

namespace {
constexpr std::align_val_t kAlignment{64};
}

void PixelMemoryDeleter::operator()(uint8_t* memory) const {
    ::operator delete[](memory, kAlignment);
}

PixelMemory allocatePixelMemory(size_t bytes) {
    if (bytes == 0 || bytes > kMaxPixelMemory) {
        return nullptr;
    }
    void* memory = ::operator new[](bytes, kAlignment, std::nothrow);
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, bytes);
    return PixelMemory(static_cast<uint8_t*>(memory));
}

}  // namespace tavrin::platform
