// The settings dialogs, opened on the calling thread with the session as
// their host.
#include "dialogs/settings_dialogs.h"
#include "session/camera_session.h"

namespace tavrin::session {

int CameraSession::runCameraDialog(HWND parent) {
    return dialogs::runCameraDialog(*this, parent);
}

int CameraSession::runImageDialog(HWND parent) {
    return dialogs::runImageDialog(*this, parent);
}

int CameraSession::runAnalogDialog(HWND parent) {
    return dialogs::runAnalogDialog(*this, parent);
}

}  // namespace tavrin::session
