// Exports of camera discovery and naming: selecting a camera, listing and
// naming the cameras found, and the camera's fixed description.
#include <cstring>
#include <string>

#include "TavrinSdk.h"
#include "api/call_frame.h"
#include "device/camera_identity.h"
#include "platform/text_conversion.h"

using tavrin::api::withSession;
using tavrin::session::CameraSession;
namespace device = tavrin::device;

namespace {

constexpr int32_t kNotReady = 1;
constexpr int32_t kSelectionFailed = 2;
constexpr int32_t kBufferProblem = 5;
constexpr int32_t kInvalidArgument = 9;
constexpr uint32_t kCameraInfoSize = sizeof(TavrinCameraInfo);

static_assert(kCameraInfoSize == 36);
static_assert(TAVRIN_NAME_LIST_ENTRIES == device::kNameListEntries);
static_assert(TAVRIN_NAME_CHARS == device::kNameEntryChars);

int32_t reportFailure(CameraSession& session, int32_t code) {
    session.push(code);
    return 0;
}

// Writes the name of camera number into entry of capacity characters; false
// when it does not fit or cannot be converted (the entry may then be partly
// written). The narrow and wide lists differ only here.
bool writeName(char* entry, int32_t capacity, int number) {
    const std::string name = device::cameraName(number);
    if (capacity <= 0 || name.size() >= static_cast<size_t>(capacity)) {
        return false;
    }
    std::memcpy(entry, name.c_str(), name.size() + 1);
    return true;
}

bool writeName(WCHAR* entry, int32_t capacity, int number) {
    const std::string name = device::cameraName(number);
    return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name.c_str(), -1, entry, capacity) != 0;
}

// A name that cannot be written leaves its entry as it was but still counts.
template <typename Char>
int32_t enumDevices(CameraSession& session, Char (*names)[device::kNameEntryChars]) {
    device::CameraDevice730QV* camera = session.device();
    if (camera == nullptr) {
        return reportFailure(session, kNotReady);
    }
    if (names == nullptr) {
        return reportFailure(session, kInvalidArgument);
    }
    int32_t written = 0;
    const int count = camera->GetCameraCount();
    for (int index = 0; index < count && written < device::kNameListEntries; ++index) {
        if (camera->IsValidIndex(index)) {
            ++written;
            writeName(names[written - 1], device::kNameEntryChars, written);
        }
    }
    for (int entry = written; entry < device::kNameListEntries; ++entry) {
        names[entry][0] = 0;
    }
    return written;
}

template <typename Char>
int32_t deviceName(CameraSession& session, int32_t index, Char* buffer, int32_t size) {
    device::CameraDevice730QV* camera = session.device();
    if (camera == nullptr) {
        return reportFailure(session, kNotReady);
    }
    if (buffer == nullptr || size < device::kMinNameBufferChars || index < 0 ||
        index >= camera->GetCameraCount()) {
        return reportFailure(session, kInvalidArgument);
    }
    if (!writeName(buffer, size, index + 1)) {
        return reportFailure(session, kSelectionFailed);
    }
    return 1;
}

int32_t fillCameraInfo(CameraSession& session, TavrinCameraInfo* info) {
    if (session.device() == nullptr) {
        return reportFailure(session, kNotReady);
    }
    if (info == nullptr) {
        return reportFailure(session, kInvalidArgument);
    }
    if (info->RecordSize < kCameraInfoSize) {
        return reportFailure(session, kBufferProblem);
    }
    const device::CameraDescription& description = device::kCameraDescription;
    info->ImageWidth = description.imageWidth;
    info->ImageHeight = description.imageHeight;
    info->GlobalGainMin = description.globalGainMin;
    info->GlobalGainMax = description.globalGainMax;
    info->ColorGainMin = description.colorGainMin;
    info->ColorGainMax = description.colorGainMax;
    info->ExposureMin = description.exposureMin;
    info->ExposureMax = description.exposureMax;
    return 1;
}

}  // namespace

int32_t Tavrin_SetDeviceNumber(TavrinCamera camera, int32_t index) {
    return withSession(camera, 0, [index](CameraSession& session) {
        device::CameraDevice730QV* device = session.device();
        if (device == nullptr) {
            return reportFailure(session, kNotReady);
        }
        if (!device->IsValidIndex(index) || device->SelectDevice(index) != 0) {
            return reportFailure(session, kSelectionFailed);
        }
        return 1;
    });
}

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
