// Acquisition: preparing the buffers, the capture thread and its per-frame
// work, the copy into callers' buffers, and the start and stop of the
// session threads.
#include <algorithm>
#include <cstring>

#include "dialogs/settings_dialogs.h"
#include "imaging/colour_mode.h"
#include "platform/core/clock.h"
#include "session/camera_session.h"
#include "session/frame_cutter.h"

namespace tavrin::session {

namespace {

// Reverses the order of the samples of every row; the padding stays.
template <typename Sample>
void mirrorRows(imaging::ImageBuffer& image) {
    for (int32_t row = 0; row < image.height(); ++row) {
        auto* samples = reinterpret_cast<Sample*>(image.row(row));
        std::reverse(samples, samples + image.width());
    }
}

}  // namespace

int CameraSession::prepare() {
    if (device_->IsValidIndex(device_->GetDeviceNumber()) == 0) {
        push(TAVRIN_ERR_SELECT_CAMERA);
        return 0;
    }
    const int32_t sub = subSample_.load();
    if (!isValidGeometry(geometry_, sub)) {
        push(TAVRIN_ERR_GEOMETRY);
        return 0;
    }
    const int32_t index = colourModeIndex_.load();
    const imaging::ColourMode* mode = imaging::colourModeByIndex(index);
    const int32_t factor = subSampleFactor(sub);
    if (mode == nullptr ||
        !prepareImages(index, geometry_.width / factor, geometry_.height / factor)) {
        push(TAVRIN_ERR_MEMORY);
        return 0;
    }
    int deviceClock = 0;
    device_->GetClock(&deviceClock);
    if (deviceClock != clock_) {
        device_->SetClock(clock_);
    }
    device_->SetGeometry(geometry_.startX, geometry_.startY, geometry_.width, geometry_.height,
                         sub);
    device_->SetBitDepth(mode->rawBits == 16 ? 1 : 0);
    CameraControls camera = controls();
    camera.sendSensorSettings();
    camera.updateRealExposureTime();

    cutRequest_ = cutRequestFor(geometry_, sub, mode->rawBits == 16);
    deliveredFrame_.assign(device_->GetImageBytes(), 0);
    preparedIndex_ = index;
    return 1;
}

bool CameraSession::prepareImages(int32_t index, int32_t width, int32_t height) {
    std::lock_guard lock(frameLock_);  // readers of the output image wait
    frameProduced_ = false;
    frameReady_ = false;
    preparedIndex_ = -1;
    if (!images_.prepare(index, width, height)) {
        return false;
    }
    // A display image that cannot be made is left empty: the stream runs and
    // the window stays blank, as drawing skips an empty display image.
    preview_.prepareDisplay(images_, index);
    return true;
}

bool CameraSession::startCaptureThread() {
    stopRequested_.reset();
    run_ = true;
    return captureThread_.start([this] { captureLoop(); });
}

void CameraSession::stopThreads() {
    run_ = false;
    stopRequested_.set();
    device_->WakeFrameWaiters();
    captureThread_.join();
    recording_ = false;
    recordThread_.join();
}

// Each pass rests for the wait time, then sleeps until the device has read a
// frame; a stop ends either wait at once. The rest keeps the application's
// limit of one frame per wait time; a wait time of 0 takes every frame.
void CameraSession::captureLoop() {
    while (run_) {
        if (const int32_t waitMs = waitTime_.load(); waitMs > 0) {
            stopRequested_.wait(static_cast<uint32_t>(waitMs));
        }
        if (!run_ || !waitForFrame()) {
            break;
        }
        processStreamedFrame();
    }
}

bool CameraSession::waitForFrame() {
    return device_->WaitForFrame([this] { return !run_; });
}

// The frame is produced into the output image that no reader holds and
// published before it is drawn, so that neither the processing nor the
// preview keeps it from the application.
void CameraSession::processStreamedFrame() {
    const int32_t index = preparedIndex_.load();
    images_.beginFrame(index);
    imaging::ImageBuffer* raw = images_.raw(index);
    imaging::ImageBuffer* output = images_.output(index);
    if (raw == nullptr || output == nullptr || !fetchFrame(false)) {
        return;
    }
    settleRawFrame(*raw);
    void* const callbackBuffer = callbackBuffer_.load();
    const TavrinFrameInfo* info =
        frameInfo_.publish(raw->width(), raw->height(), imaging::bitsForColourModeIndex(index),
                           measureFrameRate(), callbackBuffer);
    const DialogUpdates updates = runPipeline(index);

    // A callback buffer too small for the frame keeps the frame from the
    // callback window and from getImage; the preview and a recording still
    // receive it.
    const int32_t callbackSize = callbackSize_.load();
    const bool delivered =
        callbackBuffer == nullptr || callbackSize == 0 ||
        copyOut(*output, callbackRowOrder_.load(), callbackBuffer, callbackSize) != 0;
    publishFrame(index, delivered);
    newFrame_ = true;
    if (const HWND callbackWindow = callbackWindow_.load();
        delivered && callbackWindow != nullptr) {
        PostMessageA(callbackWindow, TAVRIN_MSG_FRAME, reinterpret_cast<WPARAM>(info), 0);
    }
    // The published image stays unchanged until the next frame begins.
    frameLock_.noteLongStep();
    preview_.draw(images_, index);
    notifyDialogs(updates);
}

void CameraSession::publishFrame(int32_t index, bool ready) {
    std::lock_guard lock(frameLock_);
    images_.publishOutput(index);
    frameProduced_ = true;
    if (ready) {
        frameReady_ = true;
    }
}

const imaging::ImageBuffer* CameraSession::publishedOutput() const {
    return imaging::colourModeByIndex(preparedIndex_.load()) != nullptr ? &images_.published()
                                                                        : nullptr;
}

bool CameraSession::fetchFrame(bool singleShot) {
    frameLock_.noteLongStep();
    imaging::ImageBuffer* raw = images_.raw(preparedIndex_.load());
    if (raw == nullptr || raw->empty()) {
        return false;
    }
    const bool direct = isWholeFrame(cutRequest_) && raw->byteSize() >= deliveredFrame_.size();
    uint8_t* destination = direct ? raw->pixels() : deliveredFrame_.data();
    const int result = singleShot ? device_->FetchSingleShot(destination, 0, 0, 1)
                                  : device_->FetchLatest(destination, 0, 0, 1);
    if (result != 0) {
        return false;
    }
    if (!direct) {
        cutFrame(deliveredFrame_.data(), kSensorWidth, kSensorHeight, cutRequest_, raw->pixels());
    }
    return true;
}

void CameraSession::settleRawFrame(imaging::ImageBuffer& raw) const {
    const imaging::ColourMode* mode = imaging::colourModeByIndex(preparedIndex_.load());
    if (mode == nullptr) {
        return;
    }
    const uint32_t packedRow = static_cast<uint32_t>(raw.width()) * raw.bytesPerPixel();
    if (raw.stride() != packedRow) {
        raw.ApplyRoutine(mode->spreadRows, raw, nullptr, 0, 0, nullptr, nullptr);
    }
    if (parameters_.mirrorH != 0) {
        if (raw.bytesPerPixel() == 2) {
            mirrorRows<uint16_t>(raw);
        } else {
            mirrorRows<uint8_t>(raw);
        }
    }
}

int32_t CameraSession::measureFrameRate() {
    ++framesSinceMeasurement_;
    const uint32_t elapsed = timeGetTime() - measurementTime_;
    if (elapsed > 1000) {
        const uint32_t elapsed2 = timeGetTime() - measurementTime_;
        const uint32_t product = framesSinceMeasurement_ * 10000u;
        streamingFrameRate_ = static_cast<int32_t>(
            static_cast<double>(static_cast<int32_t>(product)) / static_cast<double>(elapsed2));
        framesSinceMeasurement_ = 0;
        measurementTime_ = timeGetTime();
    }
    return streamingFrameRate_.load();
}

imaging::PipelineSettings CameraSession::pipelineSettings(int32_t index) const {
    const auto& p = parameters_;
    imaging::PipelineSettings s;
    s.colourModeIndex = index;
    s.bayerMode = p.bayerMode;
    s.mirrorVertical = p.mirrorV != 0;
    s.brightness = p.brightness;
    s.contrast = p.contrast;
    s.hue = p.hue;
    s.saturation = p.saturation;
    s.sharpness = p.sharpness;
    s.gamma = p.gamma;
    s.gains = imaging::ColourGains{p.bayerGainRed, p.bayerGainGreen, p.bayerGainBlue};
    s.autoWhiteBalance = p.bayerGainAuto != 0;
    s.whiteBalanceOnce1 = p.whiteBalanceOnce1 != 0;
    s.whiteBalanceOnce2 = p.whiteBalanceOnce2 != 0;
    s.grayMode = p.grayMode;
    s.grayGains = imaging::GraySiteValues{p.grayGainR, p.grayGainG1, p.grayGainG2, p.grayGainB};
    s.grayOffsets =
        imaging::GraySiteValues{p.grayOffsetR, p.grayOffsetG1, p.grayOffsetG2, p.grayOffsetB};
    s.grayAutoCount = p.grayAutoCount;
    s.iris = imaging::IrisInput{p.autoIris, p.globalGain, p.exposure, device_ != nullptr};
    return s;
}

CameraSession::DialogUpdates CameraSession::runPipeline(int32_t index) {
    frameLock_.noteLongStep();
    return applyPipelineResult(pipeline_.run(pipelineSettings(index), images_));
}

void CameraSession::notifyDialogs(const DialogUpdates& updates) {
    if (updates.gain) {
        dialogs::irisSetGain(*this, *updates.gain);
    }
    if (updates.exposure) {
        dialogs::irisSetExposure(*this, *updates.exposure);
    }
    if (updates.whiteBalance) {
        dialogs::whiteBalanceChanged(*this);
    }
    if (updates.grayGains) {
        dialogs::grayGainsChanged(*this);
    }
}

CameraSession::DialogUpdates CameraSession::applyPipelineResult(
    const imaging::PipelineResult& result) {
    auto& p = parameters_;
    DialogUpdates updates;
    using Action = imaging::IrisDecision::Action;
    switch (result.iris.action) {
        case Action::ReportOff:
            // With the automatic iris off, the default, every frame processed
            // here (each streamed frame, each snapshot) queues and posts code
            // 0. Applications written for this interface receive that
            // notification once per frame and may count on it, so it stays;
            // the price is that a real error queued during a stream leaves the
            // queue within 20 frames, as TavrinSdk.h tells applications.
            push(TAVRIN_OK);
            break;
        case Action::ReportUnavailable:
            push(TAVRIN_ERR_INVALID_ARGUMENT);
            break;
        case Action::SetGain:
            controls().adjustGlobalGain(result.iris.value);
            updates.gain = result.iris.value;
            break;
        case Action::SetExposure:
            if (p.exposure < result.iris.value) {
                platform::sleepMs(1);
            }
            controls().adjustExposure(result.iris.value);
            updates.exposure = result.iris.value;
            break;
        default:
            break;
    }
    if (result.whiteBalance) {
        p.bayerGainRed = result.whiteBalance->red;
        p.bayerGainGreen = result.whiteBalance->green;
        p.bayerGainBlue = result.whiteBalance->blue;
        updates.whiteBalance = true;
    }
    if (result.whiteBalanceRequestDone) {
        p.bayerGainAuto = 0;
        p.whiteBalanceOnce1 = 0;
        p.whiteBalanceOnce2 = 0;
    }
    if (result.grayGains) {
        p.grayGainR = result.grayGains->red;
        p.grayGainG1 = result.grayGains->green1;
        p.grayGainG2 = result.grayGains->green2;
        p.grayGainB = result.grayGains->blue;
        updates.grayGains = true;
    }
    if (result.grayAutoCount) {
        p.grayAutoCount = *result.grayAutoCount;
    }
    return updates;
}

int CameraSession::copyOut(const imaging::ImageBuffer& image, int32_t topRowFirst,
                           void* destination, int32_t size) {
    const int64_t bytes = static_cast<int64_t>(image.byteSize());
    if (bytes > size) {
        const HWND callbackWindow = callbackWindow_.load();
        if (callbackWindow != nullptr) {
            PostMessageA(callbackWindow, TAVRIN_MSG_FRAME, 0, TAVRIN_ERR_MEMORY);
        }
        push(TAVRIN_ERR_MEMORY);
        return 0;
    }
    auto* out = static_cast<uint8_t*>(destination);
    const size_t stride = image.stride();
    if (topRowFirst != 0) {
        std::memcpy(out, image.pixels(), image.byteSize());
        return 1;
    }
    for (int32_t row = 0; row < image.height(); ++row) {
        std::memcpy(out + static_cast<size_t>(row) * stride, image.row(image.height() - 1 - row),
                    stride);
    }
    return 1;
}

void CameraSession::withOutputImage(
    const std::function<void(const imaging::ImageBuffer*)>& reader) {
    std::lock_guard lock(frameLock_);
    const imaging::ImageBuffer* output = publishedOutput();
    reader(frameProduced_ && output != nullptr && !output->empty() ? output : nullptr);
}

}  // namespace tavrin::session
