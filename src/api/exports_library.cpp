// Exports of the library itself: version, handles, errors, and the fixed
// results of the operations this camera model does not have.
#include <memory>
#include <new>

#include "TavrinSdk.h"
#include "api/call_frame.h"
#include "sim/camera_registration.h"

using tavrin::api::withSession;
using tavrin::session::CameraSession;

namespace {

constexpr int32_t kDllVersion = 0x01350519;

// Any application of the library finds simulated cameras at the drives that
// TAVRIN_SIM_CAMERAS names: the library registers them as it starts. This
// file holds Tavrin_Initialize, so every program that opens a camera has it.
const bool simulatedCameraRegistered = (tavrin::sim::registerSimulatedCameraFactory(), true);

int32_t notSupported(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) {
        return tavrin::api::postFailure(session, TAVRIN_ERR_NOT_SUPPORTED);
    });
}

// Writes 0 through value for a known handle; the result is 0 either way.
int32_t zeroThrough(TavrinCamera camera, int32_t* value) {
    return withSession(camera, 0, [value](CameraSession&) {
        if (value != nullptr) {
            *value = 0;
        }
        return 0;
    });
}

}  // namespace

int32_t Tavrin_GetDllVersion(void) {
    return kDllVersion;
}

TavrinCamera Tavrin_Initialize(HWND notifyWindow) {
    std::shared_ptr<CameraSession> session;
    TavrinCamera handle = 0;
    try {
        session = std::make_shared<CameraSession>();
        handle = tavrin::api::mintHandle(session);
    } catch (...) {
        return 0;  // the table is unchanged
    }
    try {
        // A session whose opening failed stays usable; its failures are queued.
        session->initialise(notifyWindow);
        return handle;
    } catch (...) {
        // Out of memory part-way: the half-opened session leaves the table,
        // so nothing is left behind that the application cannot release.
        tavrin::api::takeSession(handle);
        return 0;
    }
}

int32_t Tavrin_Release(TavrinCamera camera) {
    tavrin::api::SessionPtr session = tavrin::api::takeSession(camera);
    if (!session) {
        return 0;
    }
    session.reset();  // destroyed here unless a call on another thread still uses it
    return 1;
}

int32_t Tavrin_GetLastError(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) { return session.takeLastError(); });
}

int32_t Tavrin_GetStatus(TavrinCamera camera, int32_t /*unused*/) {
    return withSession(camera, 0, [](CameraSession&) { return 0; });
}

int32_t Tavrin_GetSubSample(TavrinCamera camera) {
    return withSession(camera, -1, [](CameraSession&) { return 0; });
}

int32_t Tavrin_GetVideoFormat(TavrinCamera camera, int32_t* value) {
    return zeroThrough(camera, value);
}

int32_t Tavrin_GetHalfClock(TavrinCamera camera, int32_t* value) {
    return zeroThrough(camera, value);
}

int32_t Tavrin_GetSamplingRate(TavrinCamera camera, int32_t* value) {
    return zeroThrough(camera, value);
}

int32_t Tavrin_Fps(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_GetCameraType(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_GetCaptureWindowEx(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_GetIOPort(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetCameraType(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetCaptureWindow(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetCaptureWindowEx(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetCrossbar(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetHalfClock(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetIOPort(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetSamplingRate(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_SetSubSample(TavrinCamera camera, ...) {
    return notSupported(camera);
}
int32_t Tavrin_Trigger(TavrinCamera camera, ...) {
    return notSupported(camera);
}
