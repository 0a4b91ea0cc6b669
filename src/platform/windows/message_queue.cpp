/*
 * Implements the per-thread queues. A process-wide directory maps thread ids to queues;
 * currentThreadQueue creates and registers a queue on first use, and a thread-local holder's
 * destructor removes it when the thread ends. Each queue guards its posted messages, its sent
 * messages and its quit request with one mutex and wakes waiters through one condition variable.
 * take serves posted messages first and then a pending quit. Sent messages go out through takeSent
 * and end through finish, which wakes the sender's own queue. Key messages a thread removes also
 * update that thread's record of held keys.
 */
#include "platform/windows/message_queue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <unordered_map>

#include "platform/core/clock.h"

namespace tavrin::platform {

namespace {

struct QueueDirectory {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
};

QueueDirectory& directory() {
    // Never deleted, so holders of threads that end late in process exit still find the directory
    // and its mutex.
    static QueueDirectory* instance = new QueueDirectory;  // outlives every thread
    return *instance;
}

std::atomic<void (*)(DWORD)> threadExitHook{nullptr};

// Owns the calling thread's queue and unregisters it when the thread ends.
struct ThreadQueueHolder {
    std::shared_ptr<MessageQueue> queue;
    DWORD threadId = 0;

    // The order matters: the queue is closed and its senders released first, so later sends fail;
    // then it leaves the directory; only then does the hook run, after the queue is gone.
    ~ThreadQueueHolder() {
        if (!queue) {
            return;
        }
        queue->abandonSent(nullptr);
        {
            std::lock_guard lock(directory().mutex);
            directory().queues.erase(threadId);
        }
        if (auto hook = threadExitHook.load()) {
            hook(threadId);
        }
    }
};

// thread_local, so the destructor runs on each thread that used a queue, as that thread ends.
thread_local ThreadQueueHolder threadQueue;

// The keys held down as the calling thread's key messages tell, in the
// order it takes them: a control reading one key message sees the
// modifiers as they were when that key went down, not as they are now.
thread_local std::bitset<256> keysDown;

// Only messages that take removes reach this, so peeking never changes the key state; a wParam of
// 256 or more is ignored.
void noteKey(const MSG& message) {
    if (message.message == WM_KILLFOCUS) {
        // The keyboard went to another application's window: keys let go
        // there are never told here.
        keysDown.reset();
        return;
    }
    const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    const bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if ((down || up) && message.wParam < keysDown.size()) {
        keysDown[message.wParam] = down;
    }
}

}  // namespace

bool keyDownForThread(UINT virtualKey) {
    return virtualKey < keysDown.size() && keysDown[virtualKey];
}

// A (0, 0) filter takes every message number; any other range is inclusive at both ends, so
// (WM_KEYDOWN, WM_KEYDOWN) matches just that one message.
bool MessageQueue::matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && message.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return message.message >= filterMin && message.message <= filterMax;
}

bool MessageQueue::post(const MSG& message) {
    {
        std::lock_guard lock(mutex_);
        // At kCapacity waiting messages the post is refused and the message is dropped.
        if (messages_.size() >= kCapacity) {
            return false;
        }
        messages_.push_back(message);
    }
    // The notify comes after the lock is released, so a woken reader does not block at once on the
    // mutex.
    arrived_.notify_all();
    return true;
}

// The quit request is a flag, not a queued message: it does not count against kCapacity, and a
// second call keeps one request carrying the latest code.
void MessageQueue::postQuit(int exitCode) {
    {
        std::lock_guard lock(mutex_);
        quitPending_ = true;
        quitCode_ = exitCode;
    }
    arrived_.notify_all();
}

// The first matching posted message in arrival order wins; the quit request is reported only when
// no posted message matches.
bool MessageQueue::takeLocked(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (matches(*it, window, filterMin, filterMax)) {
            out = *it;
            if (remove) {
                messages_.erase(it);
            }
            return true;
        }
    }
    // The window filter does not apply to the quit request: a read filtered to one window, with
    // range (0, 0), still receives it.
    const bool quitWanted =
        filterMin == 0 && filterMax == 0 ? true : WM_QUIT >= filterMin && WM_QUIT <= filterMax;
    if (quitPending_ && quitWanted) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(quitCode_);
        out.time = GetTickCount();
        if (remove) {
            // A peek (remove false) leaves the quit request pending.
            quitPending_ = false;
        }
        return true;
    }
    return false;
}

bool MessageQueue::take(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove,
                        bool wait) {
    std::unique_lock lock(mutex_);
    // The loop checks again after every wake, which also covers spurious wakeups; with wait false
    // it returns at once.
    while (!takeLocked(out, window, filterMin, filterMax, remove)) {
        // Returning false while a sent message waits lets the caller deliver it instead of
        // sleeping while its sender waits.
        if (!wait || !sent_.empty()) {
            return false;
        }
        arrived_.wait(lock);
    }
    if (remove) {
        noteKey(out);
    }
    return true;
}

bool MessageQueue::send(const std::shared_ptr<SentMessage>& sent) {
    {
        std::lock_guard lock(mutex_);
        // closed_ is set when the thread ends, so a send after that fails rather than waiting
        // forever.
        if (closed_) {
            return false;
        }
        sent_.push_back(sent);
    }
    arrived_.notify_all();
    return true;
}

std::shared_ptr<SentMessage> MessageQueue::takeSent() {
    std::lock_guard lock(mutex_);
    if (sent_.empty()) {
        return nullptr;
    }
    auto sent = sent_.front();
    sent_.pop_front();
    // Becoming Running under the lock means withdraw can no longer find it, so its sender must
    // wait for the result.
    sent->state = SentMessage::Running;
    return sent;
}

bool MessageQueue::withdraw(const std::shared_ptr<SentMessage>& sent) {
    std::lock_guard lock(mutex_);
    const auto it = std::find(sent_.begin(), sent_.end(), sent);
    if (it == sent_.end()) {
        return false;
    }
    sent_.erase(it);
    sent->state = SentMessage::Abandoned;
    return true;
}

void MessageQueue::abandonSent(HWND window) {
    std::deque<std::shared_ptr<SentMessage>> abandoned;
    {
        std::lock_guard lock(mutex_);
        if (window == nullptr) {
            // Closing and emptying happen under one lock, so no send can slip in after the sweep.
            closed_ = true;
            abandoned.swap(sent_);
        } else {
            for (auto it = sent_.begin(); it != sent_.end();) {
                if ((*it)->message.hwnd == window) {
                    abandoned.push_back(*it);
                    it = sent_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // The senders are woken without this queue's lock held, so that no two
    // queue locks are ever held together.
    for (const auto& sent : abandoned) {
        finish(sent, SentMessage::Abandoned);
    }
}

// Returns at once when anything already waits; the predicate guards against spurious wakeups.
void MessageQueue::waitForInput() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return !messages_.empty() || !sent_.empty() || quitPending_; });
}

void MessageQueue::finish(const std::shared_ptr<SentMessage>& sent, SentMessage::State state) {
    sent->state = state;
    if (sent->sender) {
        // Taking the sender's lock orders this change before its next check.
        { std::lock_guard lock(sent->sender->mutex_); }
        sent->sender->arrived_.notify_all();
    }
}

bool MessageQueue::waitForReply(const std::shared_ptr<SentMessage>& sent, uint32_t timeoutMs) {
    const auto finished = [&] {
        const int state = sent->state.load();
        return state == SentMessage::Done || state == SentMessage::Abandoned;
    };
    std::unique_lock lock(mutex_);
    // A timeoutMs of 0 only checks once; the wait also ends early when a message is sent to this
    // thread, so the caller can deliver it.
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return finished() || !sent_.empty(); });
    return finished();
}

void MessageQueue::discardWindow(HWND window) {
    std::lock_guard lock(mutex_);
    // Only posted messages are dropped; messages sent to the window are handled by abandonSent.
    std::erase_if(messages_, [window](const MSG& m) { return m.hwnd == window; });
}

std::shared_ptr<MessageQueue> currentThreadQueue() {
    // The first call on a thread creates its queue and registers it under the thread's id.
    if (!threadQueue.queue) {
        threadQueue.queue = std::make_shared<MessageQueue>();
        threadQueue.threadId = GetCurrentThreadId();
        std::lock_guard lock(directory().mutex);
        directory().queues[threadQueue.threadId] = threadQueue.queue;
    }
    return threadQueue.queue;
}

std::shared_ptr<MessageQueue> queueOfThread(DWORD threadId) {
    std::lock_guard lock(directory().mutex);
    const auto it = directory().queues.find(threadId);
    // Null once the thread has ended, since its holder erased the entry.
    return it == directory().queues.end() ? nullptr : it->second;
}

void setThreadExitHook(void (*hook)(DWORD threadId)) {
    threadExitHook.store(hook);
}

}  // namespace tavrin::platform

DWORD GetCurrentThreadId() {
    // The kernel's thread id from gettid keys the directory and window ownership.
    return static_cast<DWORD>(syscall(SYS_gettid));
}
