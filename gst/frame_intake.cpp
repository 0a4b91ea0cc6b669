/*
 * Copies frames the SDK announces into buffers of the negotiated pool on the receiver thread,
 * stamps them and hands them to the FrameQueue, keeping per-stream counts. setTarget and setCamera
 * swap the pool, layout and session under lock_. onFrame reads a snapshot of that state under the
 * lock, then copies outside it while holding its own pool reference. A frame is copied only when a
 * session is set, a pool exists, the queue is not flushing and the frame's colour mode and size
 * match the layout.
 */
#include "frame_intake.h"

#include "sdk_errors.h"

GST_DEBUG_CATEGORY_EXTERN(gst_tavrin_src_debug);
#define GST_CAT_DEFAULT gst_tavrin_src_debug

namespace tavrin::gstreamer {

FrameIntake::~FrameIntake() {
    // Drops the pool reference held by pool_.
    setTarget(nullptr, FrameLayout{});
}

void FrameIntake::setTarget(GstBufferPool* pool, const FrameLayout& layout) {
    GstBufferPool* previous = nullptr;
    {
        std::lock_guard lock(lock_);
        previous = pool_;
        pool_ = pool != nullptr ? GST_BUFFER_POOL(gst_object_ref(pool)) : nullptr;
        layout_ = layout;
        // A new layout reports its first size mismatch again.
        resizeAnnounced_ = false;
    }
    // The old pool's reference is dropped after lock_ is let go, so the lock is not held while the
    // pool may be freed.
    if (previous != nullptr) {
        gst_object_unref(previous);
    }
}

void FrameIntake::setCamera(TavrinCamera camera) {
    std::lock_guard lock(lock_);
    camera_ = camera;
    counts_ = Counts{};
}

FrameIntake::Counts FrameIntake::counts() const {
    std::lock_guard lock(lock_);
    return counts_;
}

void FrameIntake::onFrame(const TavrinFrameInfo& frame, int notifications) {
    // Read before taking the lock, so time spent waiting for lock_ does not shift the stamp.
    const GstClockTime timestamp = runningTime();
    GstBufferPool* pool = nullptr;
    FrameLayout layout;
    TavrinCamera camera = 0;
    uint64_t number = 0;
    {
        std::lock_guard lock(lock_);
        counts_.announced += static_cast<uint64_t>(notifications);
        // One notification may stand for several: with 3, announced grows by 3 and missed by 2,
        // since only the newest frame can still be copied; from announced 10, number becomes 12.
        counts_.missed += static_cast<uint64_t>(notifications - 1);
        number = counts_.announced - 1;
        if (camera_ == 0 || pool_ == nullptr || queue_.flushing() ||
            frame.bitsPerPixel != layout_.bitsPerPixel) {
            // Paused, stopping, or a frame left from a stream in another
            // colour mode.
            ++counts_.missed;
            return;
        }
        if (frame.width != layout_.width || frame.height != layout_.height) {
            ++counts_.missed;
            // Only the first mismatching frame queues a Resized item; later ones are just counted
            // missed until setTarget brings a new layout.
            if (!resizeAnnounced_) {
                resizeAnnounced_ = true;
                queue_.pushResized(frame.width, frame.height);
            }
            return;
        }
        // An extra reference keeps the pool alive during the copy, even if setTarget replaces
        // pool_ meanwhile.
        pool = GST_BUFFER_POOL(gst_object_ref(pool_));
        layout = layout_;
        camera = camera_;
    }
    GstBuffer* buffer = copyFrame(pool, camera, layout.size());
    gst_object_unref(pool);
    if (buffer == nullptr) {
        return;
    }
    GST_BUFFER_PTS(buffer) = timestamp;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = framePeriod();
    GST_BUFFER_OFFSET(buffer) = number;
    GST_BUFFER_OFFSET_END(buffer) = number + 1;
    // letGo is 1 when the queue released its oldest frame or this one while flushing.
    const int letGo = queue_.pushFrame(buffer);
    std::lock_guard lock(lock_);
    ++counts_.copied;
    counts_.dropped += static_cast<uint64_t>(letGo);
}

// Null when no buffer is free or the SDK has no new frame (it replaced the
// announced one and this one was copied already).
GstBuffer* FrameIntake::copyFrame(GstBufferPool* pool, TavrinCamera camera, size_t size) {
    GstBufferPoolAcquireParams params{};
    // The receiver must not block, so an exhausted pool fails at once instead of waiting.
    params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
    GstBuffer* buffer = nullptr;
    if (gst_buffer_pool_acquire_buffer(pool, &buffer, &params) != GST_FLOW_OK) {
        std::lock_guard lock(lock_);
        ++counts_.dropped;
        return nullptr;
    }
    GstMapInfo map;
    bool copied = false;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        // The size check comes first, so the SDK is never handed a buffer smaller than the frame.
        copied = map.size >= size &&
                 Tavrin_GetImage(camera, map.data, static_cast<int32_t>(size), 1) == 1;
        gst_buffer_unmap(buffer, &map);
    }
    if (!copied) {
        gst_buffer_unref(buffer);
        std::lock_guard lock(lock_);
        ++counts_.missed;
        return nullptr;
    }
    // The buffer's size is set to the frame's size, since the mapped memory may be larger.
    gst_buffer_set_size(buffer, static_cast<gssize>(size));
    return buffer;
}

void FrameIntake::onError(int32_t code, bool frameFailed) {
    {
        // Codes left from a start that failed, or from before the stream:
        // the element reported those when the call returned.
        std::lock_guard lock(lock_);
        if (camera_ == 0) {
            return;
        }
    }
    // A failed frame notification or a stream-ending code goes to the streaming thread; any other
    // code is only logged.
    if (frameFailed || endsStream(code)) {
        queue_.pushFailure(code);
        return;
    }
    GST_WARNING_OBJECT(element_, "the SDK reported code %d (%s)", code, errorMeaning(code));
}

GstClockTime FrameIntake::runningTime() const {
    GstClock* clock = gst_element_get_clock(element_);
    if (clock == nullptr) {
        return GST_CLOCK_TIME_NONE;
    }
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(element_);
    // Clamped to 0 when the clock reads earlier than the base time.
    return now > base ? now - base : 0;
}

}  // namespace tavrin::gstreamer
