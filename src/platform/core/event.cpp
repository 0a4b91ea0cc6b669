/*
 * The event is a flag guarded by a mutex, plus a condition variable. set raises the flag and wakes
 * waiters. wait blocks until the flag is raised and, for an auto-reset event, lowers it again
 * under the same lock.
 */
#include "platform/core/event.h"

#include <chrono>

namespace tavrin::platform {

Event::Event(bool manualReset, bool initiallySignalled)
    : manualReset_(manualReset), state_(initiallySignalled) {}

void Event::set() {
    {
        std::lock_guard lock(mutex_);
        state_ = true;
    }
    // A manual-reset event stays raised, so every waiter may pass; an auto-reset one lets only one
    // through.
    if (manualReset_) {
        signalled_.notify_all();
    } else {
        signalled_.notify_one();
    }
}

void Event::reset() {
    std::lock_guard lock(mutex_);
    state_ = false;
}

bool Event::isSignalled() const {
    std::lock_guard lock(mutex_);
    return state_;
}

WaitResult Event::wait(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return state_; };
    if (timeoutMs == kWaitForever) {
        signalled_.wait(lock, ready);
    } else if (!signalled_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return WaitResult::TimedOut;
    }
    if (!manualReset_) {
        state_ = false;
    }
    return WaitResult::Signalled;
}

}  // namespace tavrin::platform
