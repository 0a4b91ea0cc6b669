/*
 * Wraps a mutex that records its holder's thread id, so noteLongStep can tell who holds it.
 */
#include "session/frame_lock.h"

namespace tavrin::session {

void FrameLock::lock() {
    mutex_.lock();
    holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void FrameLock::unlock() {
    // The id is cleared before the mutex is released, so no later holder sees a stale id.
    holder_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
}

void FrameLock::noteLongStep() {
    if (holder_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        longStepsUnderLock_.fetch_add(1);
    }
}

}  // namespace tavrin::session
