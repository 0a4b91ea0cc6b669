// What the settings dialogs need from the camera session that opens them.
// The session implements it; the dialog tests use a fake.
//
// Threads: every operation is called on the thread that runs the dialog
// (the application's thread), never from the capture thread.
#pragma once

#include <cstdint>

#include "device/camera_device_730qv.h"
#include "device/camera_parameters.h"

namespace tavrin::dialogs {

// Error code of a dialog that cannot open: no device object, or a dialog of
// the same kind is open already.
constexpr int32_t kDialogNotReady = 1;

// Acquisition states as acquisitionState() reports them.
constexpr int32_t kStateStopped = 0;
constexpr int32_t kStateStreaming = 1;
constexpr int32_t kStateCapture = 2;

class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // The device object; nullptr when the session has none.
    virtual device::CameraDevice730QV* device() const = 0;
    // The analog, filter and gray settings that the dialogs edit in place.
    virtual device::CameraParameters& parameters() = 0;
    // The colour-mode index 0 to 5 (8, 16, 24, 32, 48, 64 bits per pixel).
    virtual int32_t colourModeIndex() const = 0;

    // kStateStopped, kStateStreaming or kStateCapture.
    virtual int32_t acquisitionState() const = 0;
    virtual int stopPreview() = 0;
    virtual int startPreview() = 0;
    virtual int capture() = 0;
    // Loads the format geometry and then the format modes from the registry
    // (after the format dialog was closed with OK).
    virtual void reloadFormatSettings() = 0;

    // Queues an error code and posts the error notification.
    virtual int push(int32_t code) = 0;
};

}  // namespace tavrin::dialogs
