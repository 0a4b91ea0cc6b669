#include "session/camera_session.h"

namespace tavrin::session {

void CameraSession::initialise(HWND notificationWindow) {
    notificationWindow_.store(notificationWindow);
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
