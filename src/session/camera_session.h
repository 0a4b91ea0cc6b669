// The camera session: the object behind one camera handle. It owns
// everything the handle stands for and reports failures through its error
// queue and notification window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "device/camera_device_730qv.h"
#include "device/camera_parameters.h"
#include "platform/win_types.h"
#include "session/error_queue.h"

namespace tavrin::session {

// Window messages the session posts to the application.
constexpr UINT kErrorNotification = WM_APP + 3;
constexpr UINT kFrameNotification = WM_APP + 2;

class CameraSession {
  public:
    CameraSession() = default;
    virtual ~CameraSession() = default;
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    // Opens the session for the application; notificationWindow (may be 0)
    // receives the error notifications. Failures are queued, not returned.
    void initialise(HWND notificationWindow);

    // Queues code and posts the error notification when there is a
    // notification window. Returns 1.
    int push(int32_t code);

    // Posts the error notification without queueing the code. The window is
    // not tested: without one, the message goes to the posting thread's own
    // queue.
    void postError(int32_t code);

    // Removes and returns the newest queued code (0 when none).
    int32_t takeLastError() { return errors_.takeNewest(); }

    HWND notificationWindow() const { return notificationWindow_.load(); }

    // The device object; nullptr when it could not be created.
    device::CameraDevice730QV* device() const { return device_.get(); }
    device::CameraParameters& parameters() { return parameters_; }

  private:
    // Sends the analog settings to the device object: global gain, exposure,
    // mirror hooks, and the session's device timeout.
    void applyAnalogSettings();

    std::atomic<HWND> notificationWindow_{nullptr};
    ErrorQueue errors_;
    std::unique_ptr<device::CameraDevice730QV> device_;
    device::CameraParameters parameters_;
};

}  // namespace tavrin::session
