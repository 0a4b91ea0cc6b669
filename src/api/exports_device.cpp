// Exports of camera discovery and naming: selecting a camera, listing and
// naming the cameras found, and the camera's fixed description.
#include "TavrinSdk.h"
#include "api/call_frame.h"

using tavrin::api::queueFailure;
using tavrin::api::withSession;
using tavrin::session::CameraSession;

namespace {

// The smallest RecordSize a caller may declare: the size of the whole record that describeCamera
// fills.
constexpr uint32_t kCameraInfoSize = sizeof(TavrinCameraInfo);
// The 14 characters of a name and its terminator.
constexpr int32_t kMinNameBufferChars = 15;

// Holds the record at 36 bytes, so a change to the layout of TavrinCameraInfo stops the build
// instead of changing the size callers are held to.
static_assert(kCameraInfoSize == 36);

// A name that cannot be written leaves its entry as it was but still counts.
template <typename Char>
int32_t enumDevices(CameraSession& session, Char (*names)[TAVRIN_NAME_CHARS]) {
    if (!session.hasDevice()) {
        return queueFailure(session, TAVRIN_ERR_NOT_READY);
    }
    if (names == nullptr) {
        return queueFailure(session, TAVRIN_ERR_INVALID_ARGUMENT);
    }
    int32_t written = 0;
    const int32_t count = session.cameraCount();
    // Names are numbered by the valid cameras counted so far, starting at 1, not by index: with
    // cameras 0 and 2 valid and 1 not, entries 0 and 1 get names 1 and 2. The loop stops once
    // TAVRIN_NAME_LIST_ENTRIES names are written, even if more cameras remain.
    for (int32_t index = 0; index < count && written < TAVRIN_NAME_LIST_ENTRIES; ++index) {
        if (session.isValidCamera(index)) {
            ++written;
            CameraSession::writeCameraName(written, names[written - 1], TAVRIN_NAME_CHARS);
        }
    }
    // Every entry after the last name becomes an empty string, so the caller can find the end of
    // the list; with no valid camera all entries are cleared and 0 is returned.
    for (int32_t entry = written; entry < TAVRIN_NAME_LIST_ENTRIES; ++entry) {
        names[entry][0] = 0;
    }
    return written;
}

template <typename Char>
int32_t deviceName(CameraSession& session, int32_t index, Char* buffer, int32_t size) {
    if (!session.hasDevice()) {
        return queueFailure(session, TAVRIN_ERR_NOT_READY);
    }
    // The buffer must hold at least 15 characters whatever the name's length; index is 0-based,
    // while the name written is numbered index + 1.
    if (buffer == nullptr || size < kMinNameBufferChars || index < 0 ||
        index >= session.cameraCount()) {
        return queueFailure(session, TAVRIN_ERR_INVALID_ARGUMENT);
    }
    if (!CameraSession::writeCameraName(index + 1, buffer, size)) {
        return queueFailure(session, TAVRIN_ERR_SELECT_CAMERA);
    }
    return 1;
}

int32_t fillCameraInfo(CameraSession& session, TavrinCameraInfo* info) {
    if (!session.hasDevice()) {
        return queueFailure(session, TAVRIN_ERR_NOT_READY);
    }
    if (info == nullptr) {
        return queueFailure(session, TAVRIN_ERR_INVALID_ARGUMENT);
    }
    // RecordSize is read from the caller's record before anything is written, so the caller must
    // fill it in first; a smaller record queues a memory error.
    if (info->RecordSize < kCameraInfoSize) {
        return queueFailure(session, TAVRIN_ERR_MEMORY);
    }
    CameraSession::describeCamera(*info);
    return 1;
}

}  // namespace

int32_t Tavrin_SetDeviceNumber(TavrinCamera camera, int32_t index) {
    return withSession(camera, 0, [index](CameraSession& session) {
        if (!session.hasDevice()) {
            return queueFailure(session, TAVRIN_ERR_NOT_READY);
        }
        return session.selectCamera(index) ? 1 : queueFailure(session, TAVRIN_ERR_SELECT_CAMERA);
    });
}

// The narrow and wide list exports share one template, so both number, skip and clear entries in
// the same way.
int32_t Tavrin_EnumDevice(TavrinCamera camera, char names[][TAVRIN_NAME_CHARS]) {
    return withSession(camera, 0,
                       [names](CameraSession& session) { return enumDevices(session, names); });
}

int32_t Tavrin_EnumDeviceW(TavrinCamera camera, WCHAR names[][TAVRIN_NAME_CHARS]) {
    return withSession(camera, 0,
                       [names](CameraSession& session) { return enumDevices(session, names); });
}

int32_t Tavrin_GetDeviceName(TavrinCamera camera, int32_t index, char* buffer, int32_t size) {
    return withSession(camera, 0, [=](CameraSession& session) {
        return deviceName(session, index, buffer, size);
    });
}

int32_t Tavrin_GetDeviceNameW(TavrinCamera camera, int32_t index, WCHAR* buffer, int32_t size) {
    return withSession(camera, 0, [=](CameraSession& session) {
        return deviceName(session, index, buffer, size);
    });
}

int32_t Tavrin_GetCameraInfo(TavrinCamera camera, TavrinCameraInfo* info) {
    return withSession(camera, 0,
                       [info](CameraSession& session) { return fillCameraInfo(session, info); });
}
