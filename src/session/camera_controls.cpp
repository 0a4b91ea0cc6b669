/*
 * Applies camera setting changes to the session's parameters and, when a device object exists, to
 * the sensor. The set functions check a range first and then use the adjust functions, which store
 * and send without a check, so both paths reach the device the same way.
 */
#include "session/camera_controls.h"

#include "settings/parameter_ranges.h"

namespace tavrin::session {

bool CameraControls::setGlobalGain(int32_t value) {
    // A refused value leaves the stored gain and the colour gains as they were.
    if (!settings::kGlobalGainRange.contains(value)) {
        return false;
    }
    // This camera has no colour gains of its own: they follow the global gain.
    for (auto* word : {&parameters_.colorGainG1, &parameters_.colorGainR, &parameters_.colorGainB,
                       &parameters_.colorGainG2}) {
        *word = value;
    }
    // Only the global gain is sent; the four colour gains stay on the host.
    adjustGlobalGain(value);
    return true;
}

bool CameraControls::setExposure(int32_t value) {
    if (!settings::kExposureRange.contains(value)) {
        return false;
    }
    adjustExposure(value);
    return true;
}

// The value is kept even when the camera does not take it.
void CameraControls::adjustGlobalGain(int32_t value) {
    parameters_.globalGain = value;
    if (device_ != nullptr) {
        device_->SetGlobalGain(value);
    }
}

void CameraControls::adjustExposure(int32_t value) {
    parameters_.exposure = value;
    if (device_ != nullptr) {
        device_->SetExposure(value);
    }
}

// Resends the stored values in the order gain, exposure, vertical mirror, horizontal mirror.
void CameraControls::sendSensorSettings() {
    if (device_ != nullptr) {
        device_->SetGlobalGain(parameters_.globalGain);
        device_->SetExposure(parameters_.exposure);
        device_->SetMirrorV(parameters_.mirrorV);
        device_->SetMirrorH(parameters_.mirrorH);
    }
}

void CameraControls::sendMirrorH(int32_t flag) {
    if (device_ != nullptr) {
        device_->SetMirrorH(flag != 0 ? 1 : 0);
    }
}

void CameraControls::setMirrorV(int32_t flag) {
    // Any nonzero flag is stored as 1, and the Bayer mode's row phase is swapped.
    parameters_.mirrorV = flag != 0 ? 1 : 0;
    parameters_.bayerMode =
        settings::swapBayerPhase(parameters_.bayerMode, settings::kBayerRowPhase);
}

void CameraControls::setMirrorH(int32_t flag) {
    // Stored as 0 or 1 with the column phase swapped; nothing is sent, unlike sendMirrorH.
    parameters_.mirrorH = flag != 0 ? 1 : 0;
    parameters_.bayerMode =
        settings::swapBayerPhase(parameters_.bayerMode, settings::kBayerColumnPhase);
}

bool CameraControls::setAutoIris(int32_t mode) {
    if (!settings::kAutoIrisRange.contains(mode)) {
        return false;
    }
    parameters_.autoIris = mode;
    return true;
}

int32_t CameraControls::sentGlobalGain() const {
    return device_ != nullptr ? device_->GetGlobalGain() : 0;
}

int32_t CameraControls::sentExposure() const {
    uint16_t exposure = 0;
    if (device_ != nullptr) {
        // The device reports 16 bits; without a device the result is 0.
        device_->GetExposure(&exposure);
    }
    return exposure;
}

int32_t CameraControls::updateRealExposureTime() {
    // The stored exposure is converted by the settings' rule and also kept as realExposureTime.
    const int32_t microseconds = settings::exposureMicroseconds(parameters_.exposure);
    parameters_.realExposureTime = microseconds;
    return microseconds;
}

bool CameraControls::writeSensorRegister(int32_t sensorRegister, int32_t value) {
    return device_ != nullptr &&
           device_->WriteSensorWord(static_cast<uint16_t>(sensorRegister & 0xFF),
                                    static_cast<uint16_t>(value & 0xFF)) != 0;
}

bool CameraControls::readSensorRegister(int32_t address, uint16_t& value) {
    return device_ != nullptr &&
           device_->ReadWordPair(static_cast<uint16_t>(address & 0xFF), &value) != 0;
}

}  // namespace tavrin::session
