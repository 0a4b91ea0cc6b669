/*
 * A bounded deque of Items passed from the receiver's pushes to the streaming thread's take,
 * guarded by lock_ and signalled through changed_. A failure is kept apart in failure_, and take
 * returns it again on every call until clear(), since take never resets hasFailure_. Flushing
 * outranks both the failure and waiting items.
 */
#include "frame_queue.h"

namespace tavrin::gstreamer {

FrameQueue::~FrameQueue() {
    // Releases the buffers of the frames still waiting.
    clearLocked();
}

int FrameQueue::pushFrame(GstBuffer* buffer) {
    GstBuffer* released = nullptr;
    {
        std::lock_guard lock(lock_);
        if (flushing_) {
            released = buffer;
        } else {
            // The oldest is let go only when it is a frame; with a Resized item in front, the
            // queue grows past capacity. With capacity 4 and four frames waiting, the first goes
            // and the size stays 4.
            if (items_.size() >= capacity_ && items_.front().kind == Kind::Frame) {
                released = items_.front().buffer;
                items_.pop_front();
            }
            items_.push_back(Item{Kind::Frame, buffer});
        }
    }
    if (released == nullptr) {
        changed_.notify_one();
        return 0;
    }
    // Unreferenced after the lock is let go.
    gst_buffer_unref(released);
    changed_.notify_one();
    return 1;
}

void FrameQueue::pushResized(int32_t width, int32_t height) {
    {
        std::lock_guard lock(lock_);
        if (flushing_) {
            return;
        }
        items_.push_back(Item{Kind::Resized, nullptr, width, height});
    }
    changed_.notify_one();
}

void FrameQueue::pushFailure(int32_t code) {
    {
        std::lock_guard lock(lock_);
        // Only the first failure is kept; later codes are ignored until clear().
        if (hasFailure_) {
            return;
        }
        hasFailure_ = true;
        failure_ = Item{Kind::Failed, nullptr, 0, 0, code};
    }
    changed_.notify_one();
}

FrameQueue::Item FrameQueue::take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(lock_);
    const bool woken = changed_.wait_for(
        lock, timeout, [this] { return flushing_ || hasFailure_ || !items_.empty(); });
    // wait_for with a predicate returns false only when the time ran out with nothing to report.
    if (!woken) {
        return Item{Kind::TimedOut};
    }
    if (flushing_) {
        return Item{Kind::Flushing};
    }
    if (hasFailure_) {
        return failure_;
    }
    Item item = items_.front();
    items_.pop_front();
    return item;
}

void FrameQueue::setFlushing(bool flushing) {
    {
        std::lock_guard lock(lock_);
        flushing_ = flushing;
        if (flushing) {
            clearLocked();
        }
    }
    changed_.notify_all();
}

bool FrameQueue::flushing() const {
    std::lock_guard lock(lock_);
    return flushing_;
}

void FrameQueue::clear() {
    std::lock_guard lock(lock_);
    clearLocked();
    // Unlike setFlushing, this also forgets a kept failure.
    hasFailure_ = false;
}

void FrameQueue::clearLocked() {
    for (const Item& item : items_) {
        if (item.buffer != nullptr) {
            gst_buffer_unref(item.buffer);
        }
    }
    items_.clear();
}

}  // namespace tavrin::gstreamer
