// Messages sent to a window: a direct call of its procedure on the owning
// thread, or a hand-over to that thread and a bounded wait for the result.
#pragma once

#include <cstdint>

#include "platform/core/win_types.h"

namespace tavrin::platform {

// How long a sender waits for the receiving thread to take its message.
constexpr uint32_t kSendTimeoutMs = 1000;

// Delivers the messages that other threads sent to the calling thread's
// windows, oldest first.
void dispatchSentMessages();

// Sends message to window. Returns false when it was not delivered: the
// window does not exist, its thread has ended, or the thread did not take
// the message within timeoutMs (or destroyed the window first). A message
// that the receiver has begun to handle is always waited for to the end,
// since its arguments may point into the sender's memory.
bool sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                 uint32_t timeoutMs = kSendTimeoutMs);

}  // namespace tavrin::platform
