// The calling thread's message loop, run for a while: the SDK posts its
// notifications to windows of this thread, and a preview window created on
// this thread is served by it.
#pragma once

#include <chrono>
#include <functional>

namespace tavrin::cli {

using Clock = std::chrono::steady_clock;

// Dispatches every message waiting in the calling thread's queue.
void dispatchWaitingMessages();

// Dispatches messages until done() returns true or the deadline passes,
// resting a millisecond whenever the queue is empty. Returns whether done()
// held (true when no done() is given and the deadline passed).
bool pumpMessagesUntil(Clock::time_point deadline, const std::function<bool()>& done = {});

}  // namespace tavrin::cli
