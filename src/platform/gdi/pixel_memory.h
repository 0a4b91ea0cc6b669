// Zero-filled pixel memory aligned for vector loads and stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavrin::platform {

struct PixelMemoryDeleter {
    void operator()(uint8_t* memory) const;
};
using PixelMemory = std::unique_ptr<uint8_t[], PixelMemoryDeleter>;

// Largest block handed out; larger requests fail like an exhausted heap.
constexpr size_t kMaxPixelMemory = size_t{1} << 31;

// bytes zero-filled bytes aligned to 64, or null when bytes is 0, above
// kMaxPixelMemory, or the memory is not available.
PixelMemory allocatePixelMemory(size_t bytes);

}  // namespace tavrin::platform
