// Streaming, single frames and the frame format: the operations behind the
// exports, with the acquisition states that decide which may run.
#include "imaging/colour_mode.h"
#include "session/camera_session.h"

namespace tavrin::session {

namespace {

// The device timeout that capture sets before preparing. Starting a stream leaves the timeout as
// it was.
constexpr uint32_t kCaptureDeviceTimeout = 5000;

}  // namespace

// The public entry takes the lifecycle lock; code that already holds it calls startPreviewLocked
// directly.
int CameraSession::startPreview() {
    std::lock_guard lifecycle(lifecycleLock_);
    return startPreviewLocked();
}

int CameraSession::startPreviewLocked() {
    if (!device_) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    // Already streaming counts as success, while single-frame capture mode must be stopped first.
    switch (state_.load()) {
        case AcquisitionState::Streaming:
            return 1;
        case AcquisitionState::Capture:
            push(TAVRIN_ERR_NOT_READY);
            return 0;
        case AcquisitionState::Stopped:
            break;
    }
    if (prepare() == 0) {
        return 0;
    }
    // The capture thread runs before the camera streams. Each failure after prepare calls
    // stopAcquisition, so a failed start does not leave the session half started.
    if (!startCaptureThread()) {
        stopAcquisition();
        push(TAVRIN_ERR_THREAD);
        return 0;
    }
    // Every start and stop puts the stream option back to 0. This camera
    // ignores the option and nothing reaches the disk, so a single call keeps
    // what the camera sees.
    device_->SetStreamOption(0);
    // A nonzero result is a failure. state_ becomes Streaming only after the camera has started.
    if (device_->StartContinuous() != 0) {
        stopAcquisition();
        push(TAVRIN_ERR_DEVICE_COMMAND);
        return 0;
    }
    state_ = AcquisitionState::Streaming;
    return 1;
}

int CameraSession::stopPreview() {
    std::lock_guard lifecycle(lifecycleLock_);
    if (!device_) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    // Runs in every state, Stopped included, and reports success whenever a device exists.
    stopAcquisition();
    return 1;
}

int CameraSession::capture() {
    std::lock_guard lifecycle(lifecycleLock_);
    if (!device_) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    switch (state_.load()) {
        case AcquisitionState::Streaming:
            push(TAVRIN_ERR_NOT_READY);
            return 0;
        case AcquisitionState::Capture:
            return 1;
        case AcquisitionState::Stopped:
            break;
    }
    // Capture mode only sets the timeout and prepares buffers; frames are then taken one by one
    // through snapShot.
    deviceTimeout_ = kCaptureDeviceTimeout;
    device_->SetDeviceTimeout(deviceTimeout_);
    if (prepare() == 0) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    state_ = AcquisitionState::Capture;
    return 1;
}

int CameraSession::snapShot(void* buffer, int32_t size, int32_t topRowFirst) {
    std::lock_guard lifecycle(lifecycleLock_);
    // Refused while streaming. From Stopped it prepares first; in Capture it reuses the buffers
    // already prepared.
    if (!device_ || state_.load() == AcquisitionState::Streaming) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    if (state_.load() == AcquisitionState::Stopped && prepare() == 0) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    const int32_t index = preparedIndex_.load();
    // Both the output and raw image of the prepared index must exist before the camera is told to
    // shoot.
    if (images_.output(index) == nullptr || images_.raw(index) == nullptr) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    device_->SetStreamOption(0);
    device_->StartSingleShot();
    DialogUpdates updates;
    // Dialog updates gathered by the pipeline are sent only after the frame is published or has
    // failed.
    const int result = snapShotFrame(index, buffer, size, topRowFirst, updates);
    notifyDialogs(updates);
    return result;
}

// No capture thread runs: the snapshot produces the frame itself, as the
// capture thread would, while other application threads may read the
// published one.
int CameraSession::snapShotFrame(int32_t index, void* buffer, int32_t size, int32_t topRowFirst,
                                 DialogUpdates& updates) {
    images_.beginFrame(index);
    imaging::ImageBuffer* output = images_.output(index);
    imaging::ImageBuffer* raw = images_.raw(index);
    // On a failed fetch, a callback window, when one is set, gets a frame message carrying the
    // error code, and the error is pushed as well.
    if (!fetchFrame(true)) {
        if (const HWND window = callbackWindow_.load(); window != nullptr) {
            PostMessageA(window, TAVRIN_MSG_FRAME, 0, TAVRIN_ERR_ACQUISITION);
        }
        push(TAVRIN_ERR_ACQUISITION);
        return 0;
    }
    settleRawFrame(*raw);
    updates = runPipeline(index);
    // A null buffer or zero size asks for no copy and counts as copied; otherwise a 0 from copyOut
    // is a failure.
    const bool copied =
        buffer == nullptr || size == 0 || copyOut(*output, topRowFirst, buffer, size) != 0;
    // The frame is published even when the copy failed; copied tells publishFrame which case it
    // is.
    publishFrame(index, copied);
    if (!copied) {
        push(TAVRIN_ERR_MEMORY);
        return 0;
    }
    return 1;
}

int CameraSession::getImage(void* buffer, int32_t size, int32_t topRowFirst) {
    // Checked before taking the frame lock, so a missing device or a colour mode index naming no
    // mode never waits for a reader.
    if (!device_ || imaging::colourModeByIndex(colourModeIndex_.load()) == nullptr) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    std::lock_guard lock(frameLock_);
    const imaging::ImageBuffer* output = publishedOutput();
    if (output == nullptr || output->empty() || buffer == nullptr) {
        push(TAVRIN_ERR_MEMORY);
        return 0;
    }
    // No new frame since the last successful getImage: returns 0 without pushing an error.
    if (!frameReady_) {
        return 0;
    }
    if (copyOut(*output, topRowFirst, buffer, size) == 0) {
        push(TAVRIN_ERR_MEMORY);
        return 0;
    }
    // Cleared under the same lock as the copy, so each published frame is taken by getImage at
    // most once.
    frameReady_ = false;
    return 1;
}

int CameraSession::setColorMode(int32_t bitsPerPixel) {
    const int index = imaging::colourModeIndexForBits(bitsPerPixel);
    // A negative index means no colour mode has that bit depth.
    if (index < 0) {
        push(TAVRIN_ERR_INVALID_ARGUMENT);
        return 0;
    }
    colourModeIndex_ = index;
    return 1;
}

int32_t CameraSession::getColorMode() const {
    return imaging::bitsForColourModeIndex(colourModeIndex_.load());
}

int CameraSession::setWaitTime(int32_t milliseconds) {
    // A negative value is refused without pushing an error; 0 is accepted.
    if (milliseconds < 0) {
        return 0;
    }
    waitTime_ = milliseconds;
    return 1;
}

}  // namespace tavrin::session
