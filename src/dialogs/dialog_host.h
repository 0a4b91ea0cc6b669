// What the settings dialogs need from the camera session that opens them.
// The session implements it; the dialog tests use a fake.
//
// Threads: every operation is called on the thread that runs the dialog
// (the application's thread), never from the capture thread.
#pragma once

#include <cstdint>

#include "TavrinSdk.h"
#include "settings/camera_parameters.h"

namespace tavrin::dialogs {

// Acquisition states as acquisitionState() reports them.
constexpr int32_t kStateStopped = 0;
constexpr int32_t kStateStreaming = 1;
constexpr int32_t kStateCapture = 2;

class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // False when the session has no device object: the dialogs do not open.
    virtual bool hasDevice() const = 0;
    // The analog, filter and gray settings that the dialogs edit in place.
    virtual settings::CameraParameters& parameters() = 0;
    // The colour-mode index 0 to 5 (8, 16, 24, 32, 48, 64 bits per pixel).
    virtual int32_t colourModeIndex() const = 0;

    // The analog dialog's changes of the camera (see the session's camera
    // controls for what each stores and sends).
    virtual void adjustGlobalGain(int32_t value) = 0;
    virtual void adjustExposure(int32_t value) = 0;
    virtual void setMirrorV(int32_t flag) = 0;
    virtual void setMirrorH(int32_t flag) = 0;
    virtual void sendMirrorH(int32_t flag) = 0;
    // The stored gain, exposure and mirror flags, to the camera again.
    virtual void sendSensorSettings() = 0;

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
