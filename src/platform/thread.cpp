/*
 * Wraps std::thread so that starting a second body while one is still joinable, or a failed
 * creation, gives false instead of throwing. join also works from the thread itself, and
 * sleepMs(0) only yields.
 */
#include "platform/thread.h"

#include <chrono>
#include <system_error>

namespace tavrin::platform {

bool Thread::start(std::function<void()> body) {
    if (thread_.joinable()) {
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
    // Joining itself would throw, so a thread that joins itself is detached instead.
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
