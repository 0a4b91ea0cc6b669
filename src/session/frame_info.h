// The frame information records that frame notifications point to. The
// capture thread fills one per frame; the application reads the one whose
// address a notification carries, on its own thread, some time later. A
// small ring of records keeps that record unchanged while the next frames
// are delivered, and every field is written and read whole (atomically).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "TavrinSdk.h"

namespace tavrin::session {

class FrameInfoRing {
  public:
    static constexpr size_t kRecords = 8;

    // Fills the next record and returns its address.
    const TavrinFrameInfo* publish(int32_t width, int32_t height, int32_t bitsPerPixel,
                                   int32_t frameRate, void* buffer);

    // The record published last (the first record before any frame).
    const TavrinFrameInfo* latest() const;

    // Reads a field of a published record as the capture thread writes it.
    static int32_t read(const int32_t& field) {
        return std::atomic_ref<const int32_t>(field).load(std::memory_order_acquire);
    }

  private:
    std::array<TavrinFrameInfo, kRecords> records_{};
    std::atomic<size_t> next_{0};
    std::atomic<size_t> latest_{0};
};

}  // namespace tavrin::session
