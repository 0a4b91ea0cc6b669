// The camera settings behind the exports: the filter-value table and the
// camera's own memory, through the session's camera controls.
#include "session/camera_session.h"
#include "session/filter_values.h"

namespace tavrin::session {

bool CameraSession::setFilterValue(int32_t id, int32_t value) {
    CameraControls camera = controls();
    return session::setFilterValue(camera, id, value);
}

bool CameraSession::getFilterValue(int32_t id, int32_t& value) {
    CameraControls camera = controls();
    return session::getFilterValue(camera, id, value);
}

bool CameraSession::writeSromId(int32_t address, int32_t value) {
    return device_ != nullptr && device_->WriteSromId(address, static_cast<uint8_t>(value)) != 0;
}

bool CameraSession::readSromId(int32_t address, uint8_t& value) {
    return device_ != nullptr && device_->ReadSromId(address, &value) != 0;
}

}  // namespace tavrin::session
