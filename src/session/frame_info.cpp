/*
 * Publishes frame records round-robin. publish claims a slot with one atomic increment, stores
 * each field with release order, and only then names that slot as latest. A reader that loads
 * latest with acquire therefore sees the fields of the record it names.
 */
#include "session/frame_info.h"

namespace tavrin::session {

namespace {

void store(int32_t& field, int32_t value) {
    std::atomic_ref<int32_t>(field).store(value, std::memory_order_release);
}

}  // namespace

const TavrinFrameInfo* FrameInfoRing::publish(int32_t width, int32_t height, int32_t bitsPerPixel,
                                              int32_t frameRate, void* buffer) {
    // The slot is the counter modulo 8. For example, the ninth call gets 8 % 8 = 0 and rewrites
    // slot 0, so a record stays unchanged only for the next seven publications.
    const size_t index = next_.fetch_add(1) % kRecords;
    TavrinFrameInfo& record = records_[index];
    store(record.size, static_cast<int32_t>(sizeof(TavrinFrameInfo)));
    store(record.width, width);
    store(record.height, height);
    store(record.bitsPerPixel, bitsPerPixel);
    store(record.frameRate, frameRate);
    store(record.reserved, 0);
    std::atomic_ref<void*>(record.buffer).store(buffer, std::memory_order_release);
    latest_.store(index, std::memory_order_release);
    return &record;
}

const TavrinFrameInfo* FrameInfoRing::latest() const {
    return &records_[latest_.load(std::memory_order_acquire)];
}

}  // namespace tavrin::session
