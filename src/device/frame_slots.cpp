/*
 * Implements FrameSlots. Buffers, filling_ and every copy are guarded by mutex_, while the
 * sequence numbers are atomics that can be read without the lock. The reading thread calls
 * beginFill, reads into the returned buffer outside the lock, and then calls endFill to publish
 * the sequence and wake waitUntil() callers.
 */
#include "device/frame_slots.h"

namespace tavrin::device {

void FrameSlots::allocate(uint32_t slotBytes) {
    std::lock_guard lock(mutex_);
    for (int slot = 0; slot < kCount; ++slot) {
        // Zeroes each buffer and its sequence number, so no frame from an earlier stream survives
        // a restart.
        buffers_[slot].assign(slotBytes, 0);
        sequences_[slot] = 0;
    }
    filling_ = -1;
}

void FrameSlots::release() {
    std::lock_guard lock(mutex_);
    for (int slot = 0; slot < kCount; ++slot) {
        // Swapping with an empty vector frees the memory itself, not just the contents.
        std::vector<uint8_t>().swap(buffers_[slot]);
        sequences_[slot] = 0;
    }
    filling_ = -1;
}

bool FrameSlots::allocated() const {
    std::lock_guard lock(mutex_);
    return !buffers_[0].empty();
}

// Ties keep the lower index: {0,0,0} gives slot 0, {4,5,6} gives 2, and {7,5,6} gives 0.
int FrameSlots::newestLocked() const {
    int newest = 0;
    for (int slot = 1; slot < kCount; ++slot) {
        if (sequences_[slot] > sequences_[newest]) {
            newest = slot;
        }
    }
    return newest;
}

int FrameSlots::newest() const {
    std::lock_guard lock(mutex_);
    return newestLocked();
}

int32_t FrameSlots::sequence(int slot) const {
    return sequences_.at(slot).load();
}

// Reads the atomics without taking mutex_, so it can run inside a waitUntil() predicate while that
// lock is held.
bool FrameSlots::holdsFrameAfter(int32_t sequence) const {
    for (const auto& slotSequence : sequences_) {
        if (slotSequence.load() > sequence) {
            return true;
        }
    }
    return false;
}

void FrameSlots::waitUntil(const std::function<bool()>& done) const {
    std::unique_lock lock(mutex_);
    published_.wait(lock, done);
}

// Under the lock, so that a condition changed before this call is seen by a
// waiter that tested it just before: the waiter is then already waiting.
void FrameSlots::wakeWaiters() const {
    std::lock_guard lock(mutex_);
    published_.notify_all();
}

uint8_t* FrameSlots::beginFill(bool singleShot) {
    std::lock_guard lock(mutex_);
    if (buffers_[0].empty()) {
        return nullptr;
    }
    // A continuous fill overwrites the slot after the newest; for example, a newest slot of 2
    // gives slot 0. Setting its sequence to 0 makes copies skip the slot until endFill.
    filling_ = singleShot ? 0 : (newestLocked() + 1) % kCount;
    sequences_[filling_] = 0;
    return buffers_[filling_].data();
}

void FrameSlots::endFill(int32_t sequence) {
    {
        std::lock_guard lock(mutex_);
        // An endFill with no fill begun, as after a null buffer, does nothing.
        if (filling_ < 0) {
            return;
        }
        sequences_[filling_] = sequence;
        filling_ = -1;
    }
    // A sequence of 0 marks a failed read: the slot stays empty and no waiter is woken.
    if (sequence > 0) {
        published_.notify_all();
    }
}

int32_t FrameSlots::copyLocked(int slot, const Copy& copy) {
    // Returns -1 for freed buffers, the slot being filled, or a slot never completed.
    if (buffers_[slot].empty() || slot == filling_ || sequences_[slot] == 0) {
        return -1;
    }
    copy(buffers_[slot].data());
    return sequences_[slot];
}

int32_t FrameSlots::copyNewest(const Copy& copy) {
    std::lock_guard lock(mutex_);
    return copyLocked(newestLocked(), copy);
}

int32_t FrameSlots::copySlot(int slot, const Copy& copy) {
    if (slot < 0 || slot >= kCount) {
        return -1;
    }
    std::lock_guard lock(mutex_);
    return copyLocked(slot, copy);
}

}  // namespace tavrin::device
