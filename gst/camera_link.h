// The SDK camera session that the element drives: opened on a camera
// number, streaming with frame notifications to the receiver's window, and
// released at the end.
//
// Opening, closing, starting and stopping run on the receiver thread: the
// callback stream makes a preview window that belongs to the calling thread
// and that only this thread can destroy again, and the others follow for
// their order. The handle is written only there, by calls that the element
// makes while it keeps other threads away from the handle (TavrinSource's
// session lock); format() reads the camera on the calling thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TavrinSdk.h"
#include "frame_format.h"
#include "receiver.h"

namespace tavrin::gstreamer {

// An SDK call that failed and the codes it left.
struct SdkFailure {
    std::string call;
    std::vector<int32_t> codes;
};

class CameraLink {
  public:
    explicit CameraLink(Receiver& receiver) : receiver_(receiver) {}
    ~CameraLink();
    CameraLink(const CameraLink&) = delete;
    CameraLink& operator=(const CameraLink&) = delete;

    // Opens a session on camera number index (0 is the first camera found).
    std::optional<SdkFailure> open(int32_t index);
    // Stops a stream and releases the session; the SDK saves the settings.
    void close();

    TavrinCamera handle() const { return camera_; }
    // The colour mode, gray mode, Bayer mode and frame size of the camera now.
    CameraFormat format() const;

    // Streams in colour mode bitsPerPixel, every frame announced to the
    // receiver's window (the SDK's wait time is 0 meanwhile).
    std::optional<SdkFailure> startStream(int32_t bitsPerPixel);
    void stopStream();
    // The colour mode of the running stream, 0 when none runs.
    int32_t streamingBits() const { return streamingBits_; }

  private:
    std::optional<SdkFailure> startOnReceiver(int32_t bitsPerPixel);
    void stopOnReceiver();

    Receiver& receiver_;
    TavrinCamera camera_ = 0;
    int32_t streamingBits_ = 0;
    int32_t restoreWaitTime_ = -1;
};

}  // namespace tavrin::gstreamer
