// Streaming with a preview window and with per-frame callbacks.
#include "session/camera_session.h"

namespace tavrin::session {

// Builds the window from the parent and rectangle stored by setPreviewWindow, sized to the
// geometry and its sub-sample factor. On failure it pushes a window error and nothing is started.
bool CameraSession::createPreviewWindow() {
    if (!preview_.create(previewParent_, previewRect_, geometry_.width, geometry_.height,
                         subSampleFactor(subSample_.load()))) {
        push(TAVRIN_ERR_WINDOW);
        return false;
    }
    return true;
}

// Starts streaming into the window just created; a failed start closes the
// session's window and threads again.
int CameraSession::startWithWindow() {
    // startPreviewLocked returns 1 only for a running stream.
    if (startPreviewLocked() == 1) {
        return 1;
    }
    closeLocked();
    push(TAVRIN_ERR_ACQUISITION);
    return 0;
}

int CameraSession::preview() {
    std::lock_guard lifecycle(lifecycleLock_);
    if (state_.load() != AcquisitionState::Stopped) {
        return 0;
    }
    // A plain preview passes no window or buffer here, where callBackPreview passes the caller's.
    // The callback is set before the window is made.
    setCallback(nullptr, nullptr, 0, 0);
    if (!createPreviewWindow()) {
        return 0;
    }
    return startWithWindow();
}

int CameraSession::callBackPreview(HWND window, void* buffer, int32_t size, int32_t topRowFirst) {
    std::lock_guard lifecycle(lifecycleLock_);
    if (state_.load() != AcquisitionState::Stopped) {
        return 0;
    }
    setCallback(window, buffer, size, topRowFirst);
    if (!createPreviewWindow()) {
        return 0;
    }
    return startWithWindow();
}

int CameraSession::setPreviewWindow(HWND parent, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    std::lock_guard lifecycle(lifecycleLock_);
    if (!device_) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    // Only stores the placement; it is used when the next window is created by preview,
    // callBackPreview or record.
    previewParent_ = parent;
    previewRect_ = display::PreviewRect{x, y, width, height};
    return 1;
}

}  // namespace tavrin::session
