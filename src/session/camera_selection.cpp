// Which camera the session drives, and how the cameras of this model are
// named and described to applications.
#include <cstring>

#include "device/camera_identity.h"
#include "platform/core/text_conversion.h"
#include "session/camera_session.h"

namespace tavrin::session {

// Ties the public header's name-list sizes to the device's, so a list laid out by one fits the
// other.
static_assert(TAVRIN_NAME_LIST_ENTRIES == device::kNameListEntries);
static_assert(TAVRIN_NAME_CHARS == device::kNameEntryChars);

int32_t CameraSession::cameraCount() const {
    return device_ != nullptr ? device_->GetCameraCount() : 0;
}

bool CameraSession::isValidCamera(int32_t index) const {
    return device_ != nullptr && device_->IsValidIndex(index) != 0;
}

bool CameraSession::selectCamera(int32_t index) {
    // True only when the index is valid and SelectDevice returns 0.
    return isValidCamera(index) && device_->SelectDevice(index) == 0;
}

bool CameraSession::writeCameraName(int number, char* entry, int32_t capacity) {
    const std::string name = device::cameraName(number);
    // The name and its terminator must fit: a 7-character name needs capacity 8, and with capacity
    // 7 false is returned and entry is left untouched.
    if (capacity <= 0 || name.size() >= static_cast<size_t>(capacity)) {
        return false;
    }
    std::memcpy(entry, name.c_str(), name.size() + 1);
    return true;
}

bool CameraSession::writeCameraName(int number, WCHAR* entry, int32_t capacity) {
    const std::string name = device::cameraName(number);
    // Converted through the ANSI code page with its terminator (length -1); a capacity too small
    // makes the conversion return 0, so false.
    return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name.c_str(), -1, entry, capacity) != 0;
}

void CameraSession::describeCamera(TavrinCameraInfo& info) {
    // Filled from the model's fixed description, the same for every camera of this model.
    const device::CameraDescription& description = device::kCameraDescription;
    info.ImageWidth = description.imageWidth;
    info.ImageHeight = description.imageHeight;
    info.GlobalGainMin = description.globalGainMin;
    info.GlobalGainMax = description.globalGainMax;
    info.ColorGainMin = description.colorGainMin;
    info.ColorGainMax = description.colorGainMax;
    info.ExposureMin = description.exposureMin;
    info.ExposureMax = description.exposureMax;
}

}  // namespace tavrin::session
