// What the tavrinsrc element does, apart from the GObject boilerplate
// (tavrin_src.cpp): the camera's session, its notification thread and the
// way each frame travels to the element's source pad.
//
//   SDK capture thread --frame notification--> receiver thread
//       receiver: Tavrin_GetImage into a pool buffer, stamp, queue
//   streaming thread (create): takes the queued buffer and pushes it
//
// Life of the camera's session, following GstBaseSrc:
//   start (READY to PAUSED)   receiver thread, session opened, waiting settings applied
//   first create (PLAYING)    the callback stream starts in the negotiated colour mode
//   unlock / unlock_stop      pausing: frames that come meanwhile are let go
//   stop (PAUSED to READY)    stream stopped, session released, receiver ended
//
// Thread safety: properties may be read and written from any thread at any
// time; sessionLock_ keeps them and the start and stop from using the
// session's handle at once. Nothing posts a message while holding it.
#pragma once

#include <gst/base/gstbasesrc.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera_link.h"
#include "camera_settings.h"
#include "frame_format.h"
#include "frame_intake.h"
#include "frame_queue.h"
#include "receiver.h"

namespace tavrin::gstreamer {

class TavrinSource {
  public:
    explicit TavrinSource(GstBaseSrc* element);
    ~TavrinSource();
    TavrinSource(const TavrinSource&) = delete;
    TavrinSource& operator=(const TavrinSource&) = delete;

    // Properties.
    void setCameraNumber(int32_t number);
    int32_t cameraNumber() const;
    void setSetting(const CameraSetting& setting, int32_t value);
    // The camera's value while it is open, else the waiting value or the
    // default.
    int32_t setting(const CameraSetting& setting);
    // What became of the frames of the current or last stream.
    GstStructure* stats() const;

    // GstBaseSrc and GstPushSrc.
    bool start();
    bool stop();
    GstCaps* caps(GstCaps* filter);
    bool setCaps(GstCaps* caps);
    bool decideAllocation(GstQuery* query);
    GstFlowReturn create(GstBuffer** buffer);
    void unlock();
    void unlockStop();
    // Answers the latency query; false for the others.
    bool queryLatency(GstQuery* query);

  private:
    std::vector<std::string> applyWaitingSettings(TavrinCamera camera);
    GstFlowReturn ensureStreaming();
    GstFlowReturn resize(int32_t width, int32_t height);

    GstBaseSrc* const element_;
    mutable std::mutex sessionLock_;
    int32_t cameraNumber_ = 0;
    WaitingSettings waiting_;
    // The frame size offered: the camera's geometry, or what its frames
    // turned out to have.
    int32_t width_ = 0;
    int32_t height_ = 0;
    FrameLayout negotiated_;
    FrameQueue queue_;
    FrameIntake intake_;
    std::unique_ptr<Receiver> receiver_;
    std::unique_ptr<CameraLink> link_;
    std::atomic<uint64_t> pushed_{0};
};

}  // namespace tavrin::gstreamer
