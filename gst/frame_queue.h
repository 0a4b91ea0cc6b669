// The frames that the receiver has copied and the element has not pushed
// yet, and what else the streaming thread must learn from the receiver: a
// failure that ends the stream, or frames of another size than negotiated.
//
// Bounded: when the streaming thread falls behind, the oldest frame is let
// go. While flushing (the element paused or stopping) nothing is kept and a
// waiting take returns at once.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace tavrin::gstreamer {

class FrameQueue {
  public:
    enum class Kind {
        Frame,     // buffer holds the frame
        Resized,   // frames now come as width x height
        Failed,    // the stream failed with code
        Flushing,  // the element is pausing or stopping
        TimedOut,  // nothing came within the time given
    };

    struct Item {
        Kind kind = Kind::TimedOut;
        GstBuffer* buffer = nullptr;  // Frame: owned by the taker
        int32_t width = 0;            // Resized
        int32_t height = 0;
        int32_t code = 0;  // Failed
    };

    explicit FrameQueue(size_t capacity) : capacity_(capacity) {}
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Takes ownership of buffer. Returns the number of frames let go: the
    // oldest when the queue was full, or buffer itself while flushing.
    int pushFrame(GstBuffer* buffer);
    void pushResized(int32_t width, int32_t height);
    // A failure is taken before any frame still waiting.
    void pushFailure(int32_t code);

    // The next item, waiting up to timeout.
    Item take(std::chrono::milliseconds timeout);

    // Flushing drops the frames that wait (a failure stays) and wakes a
    // waiting take.
    void setFlushing(bool flushing);
    bool flushing() const;
    // Forgets everything waiting, failures too (a new stream starts).
    void clear();

    size_t capacity() const { return capacity_; }

  private:
    void clearLocked();

    const size_t capacity_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool hasFailure_ = false;
    Item failure_;
    bool flushing_ = false;
};

}  // namespace tavrin::gstreamer
