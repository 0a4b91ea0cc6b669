#include "session/camera_session.h"

#include <new>

namespace tavrin::session {

namespace {

constexpr int32_t kErrorMemory = 5;
constexpr uint32_t kSessionDeviceTimeout = 1000;

// Creating the device object already counts the camera disks and opens the
// first camera found.
std::unique_ptr<device::CameraDevice730QV> createDevice() {
    try {
        return std::make_unique<device::CameraDevice730QV>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void CameraSession::initialise(HWND notificationWindow) {
    device_ = createDevice();
    notificationWindow_.store(notificationWindow);
    if (!device_) {
        push(kErrorMemory);
        return;
    }
    device_->SelectDevice(0);
    // Until the settings store loads them, the parameters start from defaults.
    parameters_.applyFilterDefaults();
    parameters_.applyGrayDefaults();
    parameters_.applyAnalogDefaults();
    applyAnalogSettings();
}

void CameraSession::applyAnalogSettings() {
    device_->SetGlobalGain(parameters_.globalGain);
    device_->SetExposure(parameters_.exposure);
    device_->SetMirrorV(parameters_.mirrorV);
    device_->SetMirrorH(parameters_.mirrorH);
    device_->SetDeviceTimeout(kSessionDeviceTimeout);
}

int CameraSession::push(int32_t code) {
    errors_.push(code);
    if (const HWND window = notificationWindow(); window != nullptr) {
        PostMessageA(window, kErrorNotification, 0, code);
    }
    return 1;
}

void CameraSession::postError(int32_t code) {
    PostMessageA(notificationWindow(), kErrorNotification, 0, code);
}

}  // namespace tavrin::session
