// Per-thread message queues. A thread's queue is created the first time the
// thread creates a window or reads or is sent a message, and goes away when
// the thread ends. Posting never waits for the receiver.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/win_types.h"

namespace tavrin::platform {

class MessageQueue {
  public:
    // Like the original platform, a queue refuses posts beyond this many
    // waiting messages, so that a thread that never reads cannot exhaust
    // memory.
    static constexpr size_t kCapacity = 10000;

    bool post(const MSG& message);
    void postQuit(int exitCode);

    // Takes (or, with remove false, copies) the first message that matches
    // the window (0: any) and the range (0, 0: any). With wait true, blocks
    // until one arrives. Returns false when none is available.
    bool take(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait);

    // Drops the waiting messages of a window that was destroyed.
    void discardWindow(HWND window);

  private:
    static bool matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax);
    bool takeLocked(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<MSG> messages_;
    bool quitPending_ = false;
    int quitCode_ = 0;
};

// The calling thread's queue, created on first use.
std::shared_ptr<MessageQueue> currentThreadQueue();

// The queue of a live thread that has one, else nullptr.
std::shared_ptr<MessageQueue> queueOfThread(DWORD threadId);

// Registers a function that the ending of a thread calls, after its queue is
// gone: the window manager destroys the thread's windows with it.
void setThreadExitHook(void (*hook)(DWORD threadId));

}  // namespace tavrin::platform
