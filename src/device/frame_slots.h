// The three frame slots of a device object. The reading thread always fills
// the slot after the newest one, so the newest complete frame can be copied
// out while the next one is read. A slot's sequence number is 0 while it is
// being filled or was never filled, else the frame count at its completion.
//
// The bookkeeping (which slot is filled, which is newest) and every copy out
// of a slot run under one mutex; the disk read into a slot runs outside it.
// A copy therefore never reads the slot being filled, and the slots are never
// freed under a copy.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tavrin::device {

class FrameSlots {
  public:
    static constexpr int kCount = 3;
    using Copy = std::function<void(const uint8_t* slot)>;

    FrameSlots() = default;
    FrameSlots(const FrameSlots&) = delete;
    FrameSlots& operator=(const FrameSlots&) = delete;

    // Gives every slot a buffer of slotBytes and sequence number 0.
    void allocate(uint32_t slotBytes);
    // Frees the buffers; every sequence number becomes 0.
    void release();
    bool allocated() const;

    // The slot with the greatest sequence number, the lower index winning a
    // tie (slot 0 before any frame).
    int newest() const;
    int32_t sequence(int slot) const;
    // True when some slot holds a frame newer than sequence.
    bool holdsFrameAfter(int32_t sequence) const;
    // Waits, with no time limit, until done() holds. done() is tested under
    // the slots' lock: at once, whenever a frame is published and whenever
    // wakeWaiters() is called.
    void waitUntil(const std::function<bool()>& done) const;
    // Makes every waitUntil() test its condition again: for a waiter whose
    // condition changed for another reason than a frame (a stop).
    void wakeWaiters() const;

    // Reading thread: picks the slot after the newest (always slot 0 for a
    // single shot), sets its sequence number to 0 and returns its buffer;
    // nullptr when no buffers are allocated.
    uint8_t* beginFill(bool singleShot);
    // Publishes the slot begun last with sequence; 0 leaves it empty.
    void endFill(int32_t sequence);

    // Runs copy on the newest slot unless it is empty or being filled, and
    // returns its sequence number; -1 when nothing was copied.
    int32_t copyNewest(const Copy& copy);
    // The same for one given slot.
    int32_t copySlot(int slot, const Copy& copy);

  private:
    int newestLocked() const;
    int32_t copyLocked(int slot, const Copy& copy);

    mutable std::mutex mutex_;
    mutable std::condition_variable published_;  // a frame was published, or a wake
    std::array<std::vector<uint8_t>, kCount> buffers_;
    std::array<std::atomic<int32_t>, kCount> sequences_{};
    int filling_ = -1;
};

}  // namespace tavrin::device
