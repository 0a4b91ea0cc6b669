#include "camera_link.h"

#include "sdk_errors.h"

namespace tavrin::gstreamer {

CameraLink::~CameraLink() {
    close();
}

std::optional<SdkFailure> CameraLink::open(int32_t index) {
    std::optional<SdkFailure> failure;
    receiver_.call([&] {
        camera_ = Tavrin_Initialize(receiver_.window());
        if (camera_ == 0) {
            failure = SdkFailure{"Tavrin_Initialize", {TAVRIN_ERR_MEMORY}};
            return;
        }
        // A first run without stored settings queues code 12 and goes on
        // with the defaults: nothing to report.
        takeErrorCodes(camera_);
        if (Tavrin_SetDeviceNumber(camera_, index) != 1) {
            failure = SdkFailure{"Tavrin_SetDeviceNumber", takeErrorCodes(camera_)};
            Tavrin_Release(camera_);
            camera_ = 0;
        }
    });
    return failure;
}

void CameraLink::close() {
    if (camera_ == 0) {
        return;
    }
    receiver_.call([this] {
        stopOnReceiver();
        Tavrin_Release(camera_);
        camera_ = 0;
    });
}

CameraFormat CameraLink::format() const {
    CameraFormat format;
    format.bitsPerPixel = Tavrin_GetColorMode(camera_);
    format.grayMode = Tavrin_GetGrayMode(camera_, nullptr);
    format.bayerMode = Tavrin_GetBayerMode(camera_, nullptr);
    format.width = Tavrin_Width(camera_);
    format.height = Tavrin_Height(camera_);
    return format;
}

std::optional<SdkFailure> CameraLink::startStream(int32_t bitsPerPixel) {
    std::optional<SdkFailure> failure;
    receiver_.call([&] { failure = startOnReceiver(bitsPerPixel); });
    return failure;
}

void CameraLink::stopStream() {
    receiver_.call([this] { stopOnReceiver(); });
}

// The callback stream also makes a preview window. Placed as a zero-size
// child of the hidden receiver window it is never shown nor drawn; the
// placement is put back afterwards, so that later previews of the session
// are top-level windows again.
std::optional<SdkFailure> CameraLink::startOnReceiver(int32_t bitsPerPixel) {
    stopOnReceiver();
    if (Tavrin_SetColorMode(camera_, bitsPerPixel) != 1) {
        return SdkFailure{"Tavrin_SetColorMode", takeErrorCodes(camera_)};
    }
    restoreWaitTime_ = Tavrin_GetWaitTime(camera_);
    Tavrin_SetWaitTime(camera_, 0);
    takeErrorCodes(camera_);
    Tavrin_SetPreviewWindow(camera_, receiver_.window(), 0, 0, 0, 0);
    const bool started = Tavrin_CallBackPreview(camera_, receiver_.window(), nullptr, 0, 1) == 1;
    Tavrin_SetPreviewWindow(camera_, nullptr, 0, 0, Tavrin_Width(camera_), Tavrin_Height(camera_));
    if (!started) {
        std::vector<int32_t> codes = takeErrorCodes(camera_);
        receiver_.discardFrameNotifications();
        stopOnReceiver();
        return SdkFailure{"Tavrin_CallBackPreview", std::move(codes)};
    }
    streamingBits_ = bitsPerPixel;
    return std::nullopt;
}

void CameraLink::stopOnReceiver() {
    if (camera_ == 0) {
        return;
    }
    if (streamingBits_ != 0) {
        // Stops the stream and destroys its preview window. The frames
        // announced before are not taken any more: their notifications
        // point into the session, which may be released next.
        Tavrin_Close(camera_);
        receiver_.discardFrameNotifications();
        streamingBits_ = 0;
    }
    if (restoreWaitTime_ >= 0) {
        Tavrin_SetWaitTime(camera_, restoreWaitTime_);
        restoreWaitTime_ = -1;
    }
}

}  // namespace tavrin::gstreamer
