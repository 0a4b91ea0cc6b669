// Exports of the settings dialogs. Each runs modally on the calling thread.
#include "TavrinSdk.h"
#include "api/call_frame.h"

using tavrin::api::withSession;
using tavrin::session::CameraSession;

// For a known handle the dialog's own result is returned; an unknown handle gets 0 and no dialog
// opens. The call returns only when the dialog closes.
int32_t Tavrin_SetCameraDlg(TavrinCamera camera, HWND parent) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return session.runCameraDialog(parent); });
}

int32_t Tavrin_SetImageDlg(TavrinCamera camera, HWND parent) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return session.runImageDialog(parent); });
}

// An exception thrown while a dialog runs is caught by withSession and turns into 0.
int32_t Tavrin_SetAnalogDlg(TavrinCamera camera, HWND parent) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return session.runAnalogDialog(parent); });
}
