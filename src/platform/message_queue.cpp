/*
 * Gives each thread a message queue on first use and registers it by thread id in a process-wide
 * directory, so queueOfThread can find it. A thread-local holder unregisters it when the thread
 * ends. post and postQuit change a queue under its mutex and wake every waiter. take scans in
 * posting order for the first message that passes the window and range filter, and hands out a
 * pending quit only when no posted message matches.
 */
#include "platform/message_queue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <unordered_map>

#include "platform/clock.h"

namespace tavrin::platform {

namespace {

struct QueueDirectory {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
};

QueueDirectory& directory() {
    static QueueDirectory* instance = new QueueDirectory;  // outlives every thread
    return *instance;
}

// Atomic so setThreadExitHook may run while other threads are exiting and reading it.
std::atomic<void (*)(DWORD)> threadExitHook{nullptr};

// Owns the calling thread's queue and unregisters it when the thread ends.
struct ThreadQueueHolder {
    std::shared_ptr<MessageQueue> queue;
    DWORD threadId = 0;

    ~ThreadQueueHolder() {
        if (!queue) {
            return;
        }
        {
            std::lock_guard lock(directory().mutex);
            directory().queues.erase(threadId);
        }
        // The directory lock is already released, so the hook may call queueOfThread without
        // deadlocking; the thread's queue is gone from the directory by then.
        if (auto hook = threadExitHook.load()) {
            hook(threadId);
        }
    }
};

thread_local ThreadQueueHolder threadQueue;

}  // namespace

bool MessageQueue::matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && message.hwnd != window) {
        return false;
    }
    // A range of 0, 0 means no range filter, and a null window means any window.
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return message.message >= filterMin && message.message <= filterMax;
}

bool MessageQueue::post(const MSG& message) {
    {
        std::lock_guard lock(mutex_);
        // A full queue refuses the message, and post returns false.
        if (messages_.size() >= kCapacity) {
            return false;
        }
        messages_.push_back(message);
    }
    arrived_.notify_all();
    return true;
}

void MessageQueue::postQuit(int exitCode) {
    {
        std::lock_guard lock(mutex_);
        // The quit is a flag rather than a queued message, so a second call only replaces the exit
        // code.
        quitPending_ = true;
        quitCode_ = exitCode;
    }
    arrived_.notify_all();
}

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
    // The quit is offered only when no posted message matches and the range admits WM_QUIT or is
    // 0, 0. A peek with remove false leaves it pending.
    const bool quitWanted =
        filterMin == 0 && filterMax == 0 ? true : WM_QUIT >= filterMin && WM_QUIT <= filterMax;
    if (quitPending_ && quitWanted) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(quitCode_);
        out.time = GetTickCount();
        if (remove) {
            quitPending_ = false;
        }
        return true;
    }
    return false;
}

bool MessageQueue::take(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove,
                        bool wait) {
    std::unique_lock lock(mutex_);
    while (!takeLocked(out, window, filterMin, filterMax, remove)) {
        if (!wait) {
            return false;
        }
        // The loop rechecks after every wake-up, including spurious ones.
        arrived_.wait(lock);
    }
    return true;
}

void MessageQueue::discardWindow(HWND window) {
    std::lock_guard lock(mutex_);
    std::erase_if(messages_, [window](const MSG& m) { return m.hwnd == window; });
}

std::shared_ptr<MessageQueue> currentThreadQueue() {
    // The first call on a thread creates and registers its queue; later calls return the same one.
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
    return it == directory().queues.end() ? nullptr : it->second;
}

void setThreadExitHook(void (*hook)(DWORD threadId)) {
    threadExitHook.store(hook);
}

}  // namespace tavrin::platform

DWORD GetCurrentThreadId() {
    // The kernel's thread id of the caller, distinct among the process's live threads.
    return static_cast<DWORD>(syscall(SYS_gettid));
}
