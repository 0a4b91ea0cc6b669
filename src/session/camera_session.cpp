/*
 * Brings a camera session up and down. initialise creates the device object, selects camera 0, and
 * loads the geometry, image settings and format modes from the settings store in that order,
 * sending the geometry and analog settings to the device. close and the destructor stop the stream
 * and the threads, and the destructor also writes the image settings back. Failures are queued
 * through push, which also posts them to the notification window, and loading goes on after a
 * failed step.
 */
#include "session/camera_session.h"

#include <new>

#include "platform/core/clock.h"
#include "settings/settings_binding.h"
#include "settings/settings_store.h"

namespace tavrin::session {

namespace {

constexpr uint32_t kSessionDeviceTimeout = 1000;
constexpr int32_t kDefaultColourIndex = 2;

// Creating the device object already counts the camera disks and opens the
// first camera found.
std::unique_ptr<device::CameraDevice730QV> createDevice() {
    // A failed allocation yields nullptr instead of throwing, and initialise reports that as a
    // memory error; any other exception from the constructor still propagates.
    try {
        return std::make_unique<device::CameraDevice730QV>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

CameraSession::CameraSession() : measurementTime_(timeGetTime()) {}

CameraSession::~CameraSession() {
    // A session that never loaded its settings would store zeros over them.
    if (imageSettingsLoaded_) {
        saveImageSettings();
    }
    // The settings are saved first. close then stops the threads and the stream while the device
    // object still exists, and the image buffers are freed only after the device object is gone.
    close();
    device_.reset();
    images_.destroyAll();
}

int CameraSession::initialise(HWND notificationWindow) {
    imaging::detectProcessor(processor_);
    device_ = createDevice();
    // Stored before the device check, so the memory error pushed below already reaches the
    // notification window.
    notificationWindow_.store(notificationWindow);
    if (!device_) {
        push(TAVRIN_ERR_MEMORY);
        return 0;
    }
    // Camera 0 is selected before any geometry or setting is sent to the device.
    device_->SelectDevice(0);
    loadFormatGeometry();
    device_->SetGeometry(geometry_.startX, geometry_.startY, geometry_.width, geometry_.height,
                         subSample_.load());
    // The preview starts at the origin with the full size of the loaded geometry.
    previewRect_ = display::PreviewRect{0, 0, geometry_.width, geometry_.height};
    loadImageSettings();
    applyAnalogSettings();
    loadFormatModes();
    return 1;
}

void CameraSession::loadFormatGeometry() {
    // The entry starts from the current geometry, and whatever the store leaves in it becomes the
    // geometry, even when the load fails.
    settings::SizeEntry entry{geometry_.totalWidth, geometry_.totalHeight, geometry_.width,
                              geometry_.height,     geometry_.startX,      geometry_.startY,
                              geometry_.buffers};
    if (!settings::SettingsStore::loadFormatGeometry(entry)) {
        push(TAVRIN_ERR_SETTINGS);
    }
    geometry_ = FrameGeometry{entry.totalWidth, entry.totalHeight, entry.width,  entry.height,
                              entry.startX,     entry.startY,      entry.buffers};
    // The sub-sample code is checked when frames are taken, after it is loaded.
    if (!isValidGeometry(geometry_, 0)) {
        // An invalid geometry falls back to the default FrameGeometry, keeping only the buffer
        // count that was read.
        push(TAVRIN_ERR_GEOMETRY);
        const int32_t buffers = geometry_.buffers;
        geometry_ = FrameGeometry{};
        geometry_.buffers = buffers;
    }
}

void CameraSession::loadImageSettings() {
    settings::FilterGroup filter;
    if (!settings::SettingsStore::loadFilter(filter)) {
        // Without a stored filter group the automatic control words are cleared, and the unloaded
        // filter group is still converted into the parameters below.
        parameters_.clearAutomaticControlWords();
    }
    settings::toParameters(filter, parameters_);
    settings::GrayGroup gray;
    settings::SettingsStore::loadGray(gray);
    settings::toParameters(gray, parameters_);
    settings::AnalogGroup analog;
    // The analog group starts with the device's mirror flags before the store is read.
    analog.mirrorV = device_->GetMirrorV();
    analog.mirrorH = device_->GetMirrorH();
    settings::SettingsStore::loadAnalog(analog);
    settings::toParameters(analog, parameters_);
    // From here on the destructor saves these groups back.
    imageSettingsLoaded_ = true;
}

void CameraSession::saveImageSettings() const {
    settings::SettingsStore::saveImageGroups(settings::analogGroupOf(parameters_),
                                             settings::filterGroupOf(parameters_),
                                             settings::grayGroupOf(parameters_));
}

void CameraSession::applyAnalogSettings() {
    // The sensor settings go out before the device timeout is set to 1000.
    controls().sendSensorSettings();
    device_->SetDeviceTimeout(kSessionDeviceTimeout);
}

void CameraSession::loadFormatModes() {
    // The modes start from the current values. After the load, a colour index of 7, for example,
    // falls outside 0..5 and becomes 2, while 5 is kept.
    settings::FormatModes modes{colourModeIndex_.load(), subSample_.load(), waitTime_.load(),
                                clock_};
    if (!settings::SettingsStore::loadFormatModes(modes)) {
        push(TAVRIN_ERR_SETTINGS);
    }
    // A stored colour mode that names no format would leave the session
    // without buffers to convert into; the default takes its place.
    colourModeIndex_ =
        modes.colorIndex >= 0 && modes.colorIndex <= 5 ? modes.colorIndex : kDefaultColourIndex;
    subSample_ = modes.subSample;
    waitTime_ = modes.waitTime;
    clock_ = modes.clock;
}

void CameraSession::reloadFormatSettings() {
    // Holding lifecycleLock_ keeps a reload from running between the steps of an operation that
    // changes the acquisition state.
    std::lock_guard lifecycle(lifecycleLock_);
    loadFormatGeometry();
    loadFormatModes();
}

int CameraSession::close() {
    std::lock_guard lifecycle(lifecycleLock_);
    return closeLocked();
}

int CameraSession::closeLocked() {
    // The preview window goes first, and run_ is cleared before the stream option is switched off
    // and stopAcquisition joins the threads.
    preview_.destroy();
    run_ = false;
    if (device_) {
        device_->SetStreamOption(0);
    }
    stopAcquisition();
    return 1;
}

void CameraSession::stopAcquisition() {
    if (!device_) {
        // Without a device object nothing is stopped and the callback target stays set.
        push(TAVRIN_ERR_NOT_READY);
        return;
    }
    // The threads are joined before the device stops reading.
    stopThreads();
    // The exchange sets Stopped and stops the device only when the state was Streaming or Capture.
    if (state_.exchange(AcquisitionState::Stopped) != AcquisitionState::Stopped) {
        device_->SetStreamOption(0);
        device_->StopReading();
    }
    // The application's buffer and window were lent for the stream that just
    // ended; a later start must not write into a buffer it may have freed.
    setCallback(nullptr, nullptr, 0, 0);
}

int CameraSession::push(int32_t code) {
    errors_.push(code);
    if (const HWND window = notificationWindow(); window != nullptr) {
        // The code travels in lParam; wParam is 0.
        PostMessageA(window, TAVRIN_MSG_ERROR, 0, code);
    }
    return 1;
}

void CameraSession::postError(int32_t code) {
    PostMessageA(notificationWindow(), TAVRIN_MSG_ERROR, 0, code);
}

void CameraSession::setCallback(HWND window, void* buffer, int32_t size, int32_t topRowFirst) {
    callbackWindow_ = window;
    callbackBuffer_ = buffer;
    callbackSize_ = size;
    callbackRowOrder_ = topRowFirst;
}

}  // namespace tavrin::session
