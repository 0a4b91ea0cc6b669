// Exports that save the session's current image as a still-image file.
#include "TavrinSdk.h"
#include "api/call_frame.h"

using tavrin::api::withSession;
using tavrin::session::CameraSession;

int32_t Tavrin_SaveImage(TavrinCamera camera, const char* name, int32_t fileType) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return session.saveImage(name, fileType); });
}

// The narrow and wide exports differ only in the name's character type; [=] copies only the name
// pointer, and fileType passes through unchanged.
int32_t Tavrin_SaveImageW(TavrinCamera camera, const WCHAR* name, int32_t fileType) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return session.saveImageW(name, fileType); });
}
