/*
 * Empties the calling thread's queue, then polls done between drains, sleeping a millisecond each
 * time, until it holds or the deadline passes.
 */
#include "message_pump.h"

#include <thread>

#include "TavrinPlatform.h"

namespace tavrin::cli {

void dispatchWaitingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool pumpMessagesUntil(Clock::time_point deadline, const std::function<bool()>& done) {
    for (;;) {
        dispatchWaitingMessages();
        if (done && done()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            // Without done, reaching the deadline counts as success; with done, running out of
            // time returns false.
            return !done;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tavrin::cli
