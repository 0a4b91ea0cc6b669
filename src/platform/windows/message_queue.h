// Per-thread message queues. A thread's queue is created the first time the
// thread creates a window or reads or is sent a message, and goes away when
// the thread ends. Posting never waits for the receiver.
//
// Besides the posted messages a queue holds the messages sent to its
// thread's windows by other threads. The owning thread delivers them while
// it reads its queue; the sender waits for the result (see
// platform/message_sending.h). A sent message goes through these states:
//
//   Pending --taken by the owner--> Running --procedure returned--> Done
//   Pending --window destroyed, thread ended, sender gave up--> Abandoned
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/core/win_types.h"

namespace tavrin::platform {

class MessageQueue;

struct SentMessage {
    enum State : int { Pending, Running, Done, Abandoned };

    MSG message{};
    LRESULT result = 0;  // written by the receiver before Done
    std::atomic<int> state{Pending};
    // Woken when the state becomes Done or Abandoned.
    std::shared_ptr<MessageQueue> sender;
};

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
    // until one arrives or a message is sent to the thread. Returns false
    // when none is available (or a sent message waits to be delivered).
    bool take(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait);

    // Drops the waiting messages of a window that was destroyed.
    void discardWindow(HWND window);

    // ---- Sent messages -----------------------------------------------------
    // Queues a message sent from another thread; false when the queue's
    // thread has ended.
    bool send(const std::shared_ptr<SentMessage>& sent);
    // The oldest pending sent message, now Running; nullptr when none waits.
    std::shared_ptr<SentMessage> takeSent();
    // Withdraws a still pending message; false when the receiver has already
    // taken it.
    bool withdraw(const std::shared_ptr<SentMessage>& sent);
    // Abandons the pending messages sent to window (0: all of them, when
    // the thread ends) and wakes their senders.
    void abandonSent(HWND window);
    // Blocks until a posted message, a sent message or a quit request waits.
    void waitForInput();
    // Marks sent Done or Abandoned and wakes the thread waiting on it.
    static void finish(const std::shared_ptr<SentMessage>& sent, SentMessage::State state);
    // A sender waits here (on its own queue) until its message is finished
    // or a message is sent to it in turn, or until timeoutMs passed.
    // Returns true when sent is finished.
    bool waitForReply(const std::shared_ptr<SentMessage>& sent, uint32_t timeoutMs);

  private:
    static bool matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax);
    bool takeLocked(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<MSG> messages_;
    std::deque<std::shared_ptr<SentMessage>> sent_;
    bool closed_ = false;  // the thread ended: nothing is delivered any more
    bool quitPending_ = false;
    int quitCode_ = 0;
};

// The calling thread's queue, created on first use.
std::shared_ptr<MessageQueue> currentThreadQueue();

// The queue of a live thread that has one, else nullptr.
std::shared_ptr<MessageQueue> queueOfThread(DWORD threadId);

// Whether a key (VK_*) was down when the calling thread's latest key
// message, taken from its queue, was made: Shift or Control held with the
// key a control is handling.
bool keyDownForThread(UINT virtualKey);

// Registers a function that the ending of a thread calls, after its queue is
// gone: the window manager destroys the thread's windows with it.
void setThreadExitHook(void (*hook)(DWORD threadId));

}  // namespace tavrin::platform
