// Exports of the camera session: closing, streaming, single frames and the
// frame format.
#include "TavrinSdk.h"
#include "api/call_frame.h"

using tavrin::api::withSession;
using tavrin::session::CameraSession;

// Each export here forwards to the session method of the same name and hands its result back
// through withSession.
int32_t Tavrin_Close(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.close(); });
}

int32_t Tavrin_StartPreview(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.startPreview(); });
}

int32_t Tavrin_StopPreview(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.stopPreview(); });
}

int32_t Tavrin_Capture(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.capture(); });
}

// [=] copies the buffer pointer, size and topRowFirst into the closure; the buffer memory itself
// is not copied and stays the caller's.
int32_t Tavrin_SnapShot(TavrinCamera camera, void* buffer, int32_t size, int32_t topRowFirst) {
    return withSession(camera, 0, [=](CameraSession& session) {
        return session.snapShot(buffer, size, topRowFirst);
    });
}

int32_t Tavrin_GetImage(TavrinCamera camera, void* buffer, int32_t size, int32_t topRowFirst) {
    return withSession(camera, 0, [=](CameraSession& session) {
        return session.getImage(buffer, size, topRowFirst);
    });
}

int32_t Tavrin_Width(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.width(); });
}

int32_t Tavrin_Height(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.height(); });
}

// bitsPerPixel reaches setColorMode unchanged; this layer checks no range.
int32_t Tavrin_SetColorMode(TavrinCamera camera, int32_t bitsPerPixel) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return session.setColorMode(bitsPerPixel); });
}

int32_t Tavrin_GetColorMode(TavrinCamera camera) {
    // Only the two getters in this file give withSession -1 rather than 0 as its second argument.
    return withSession(camera, -1, [](CameraSession& session) { return session.getColorMode(); });
}

int32_t Tavrin_SetWaitTime(TavrinCamera camera, int32_t milliseconds) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return session.setWaitTime(milliseconds); });
}

int32_t Tavrin_GetWaitTime(TavrinCamera camera) {
    return withSession(camera, -1, [](CameraSession& session) { return session.getWaitTime(); });
}

int32_t Tavrin_Preview(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.preview(); });
}

int32_t Tavrin_CallBackPreview(TavrinCamera camera, HWND window, void* buffer, int32_t size,
                               int32_t topRowFirst) {
    // window, buffer, size and topRowFirst are captured by value, so the closure holds the window
    // handle and the buffer pointer, not copies of the window or the buffer.
    return withSession(camera, 0, [=](CameraSession& session) {
        return session.callBackPreview(window, buffer, size, topRowFirst);
    });
}

int32_t Tavrin_SetPreviewWindow(TavrinCamera camera, HWND parent, int32_t x, int32_t y,
                                int32_t width, int32_t height) {
    // Position and size go to the session unchanged; no bounds are checked at this layer.
    return withSession(camera, 0, [=](CameraSession& session) {
        return session.setPreviewWindow(parent, x, y, width, height);
    });
}

int32_t Tavrin_Record(TavrinCamera camera, const char* name, uint32_t durationMs,
                      int32_t showWindow) {
    // Capturing by value copies only the pointer name, not its characters, so the string must stay
    // valid while record runs.
    return withSession(camera, 0, [=](CameraSession& session) {
        return session.record(name, durationMs, showWindow);
    });
}

int32_t Tavrin_RecordW(TavrinCamera camera, const WCHAR* name, uint32_t durationMs,
                       int32_t showWindow) {
    // The wide-character twin of Tavrin_Record; durationMs and showWindow pass through unchanged.
    return withSession(camera, 0, [=](CameraSession& session) {
        return session.recordW(name, durationMs, showWindow);
    });
}
