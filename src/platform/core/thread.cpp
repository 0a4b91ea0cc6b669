/*
 * Wraps std::thread so that a failed start returns false instead of throwing, and a thread joining
 * itself detaches. A shared counter numbers every start attempt, so refuseThreadStart can pick one
 * future attempt to fail.
 */
#include "platform/core/thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace tavrin::platform {

namespace {

std::atomic<uint64_t> startsRequested{0};
std::atomic<uint64_t> startRefused{0};  // the number of the start to refuse; 0 none

}  // namespace

void refuseThreadStart(unsigned nth) {
    // Example: after 7 counted starts, nth 2 sets the target to 9, so the second start from now
    // fails. The counter itself is never reset.
    startRefused = nth == 0 ? 0 : startsRequested.load() + nth;
}

bool Thread::start(std::function<void()> body) {
    if (thread_.joinable()) {
        return false;
    }
    if (++startsRequested == startRefused.load()) {
        return false;
    }
    try {
        thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::join() {
    if (!thread_.joinable()) {
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return;
    }
    thread_.join();
}

void sleepMs(unsigned ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace tavrin::platform
