// Turns the SDK's frame notifications into buffers. On the receiver thread,
// the newest frame of each notification is copied with Tavrin_GetImage
// straight into a buffer of the negotiated pool (the only copy), stamped
// with the running time of the pipeline's clock at the moment its
// notification was taken, and queued for the streaming thread.
//
// The receiver never waits here: when the pool has no free buffer, because
// downstream holds them all, the frame is let go.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <mutex>

#include "TavrinSdk.h"
#include "frame_format.h"
#include "frame_queue.h"

namespace tavrin::gstreamer {

class FrameIntake {
  public:
    // What became of the frames the SDK announced in the current stream.
    struct Counts {
        uint64_t announced = 0;  // frame notifications
        uint64_t copied = 0;     // copied into buffers
        uint64_t missed = 0;     // announced, but replaced by a newer one before the copy
        uint64_t dropped = 0;    // no free buffer, or let go by a full queue
    };

    FrameIntake(GstElement* element, FrameQueue& queue) : element_(element), queue_(queue) {}
    ~FrameIntake();
    FrameIntake(const FrameIntake&) = delete;
    FrameIntake& operator=(const FrameIntake&) = delete;

    // Where frames go from now on; a null pool stops the copies.
    void setTarget(GstBufferPool* pool, const FrameLayout& layout);
    // The session whose stream starts (counts begin again) or ends (0).
    void setCamera(TavrinCamera camera);

    // The receiver's handlers.
    void onFrame(const TavrinFrameInfo& frame, int notifications);
    void onError(int32_t code, bool frameFailed);

    Counts counts() const;

  private:
    GstClockTime runningTime() const;
    GstBuffer* copyFrame(GstBufferPool* pool, TavrinCamera camera, size_t size);

    GstElement* const element_;
    FrameQueue& queue_;
    mutable std::mutex lock_;
    GstBufferPool* pool_ = nullptr;
    FrameLayout layout_;
    TavrinCamera camera_ = 0;
    bool resizeAnnounced_ = false;
    Counts counts_;
};

}  // namespace tavrin::gstreamer
