/*
 * Edits a CameraParameters record and makes two thin register calls on the device. Mirroring flips
 * one bit of the Bayer mode: bit 0 for rows and bit 1 for columns. Setting both mirrors therefore
 * takes mode m to m ^ 3. The real exposure time is derived from the exposure field and written
 * back. The register calls keep only the low byte of each address, and the write also keeps only
 * the low byte of its value.
 */
#include "device/sensor_controls.h"

namespace tavrin::device {

namespace {

// XOR masks on the Bayer mode: mode 0 mirrored vertically becomes 1, and mirrored horizontally
// becomes 2.
constexpr int32_t kBayerRowPhase = 1;
constexpr int32_t kBayerColumnPhase = 2;
constexpr int64_t kExposureLines = 525;
constexpr int64_t kLineLengthClocks = 780;
constexpr int64_t kClocksPerMicrosecond = 60;

// Modes outside 0..3 name no phase and are left as they are.
void swapBayerPhase(CameraParameters& parameters, int32_t phaseBit) {
    const int32_t mode = parameters.bayerMode;
    if (mode >= 0 && mode <= 3) {
        parameters.bayerMode = mode ^ phaseBit;
    }
}

}  // namespace

void setMirrorV(CameraParameters& parameters, int32_t flag) {
    parameters.mirrorV = flag != 0 ? 1 : 0;
    swapBayerPhase(parameters, kBayerRowPhase);
}

void setMirrorH(CameraParameters& parameters, int32_t flag) {
    parameters.mirrorH = flag != 0 ? 1 : 0;
    swapBayerPhase(parameters, kBayerColumnPhase);
}

bool setAutoIris(CameraParameters& parameters, int32_t mode) {
    // An out-of-range mode leaves autoIris as it was.
    if (mode < 0 || mode > 2) {
        return false;
    }
    parameters.autoIris = mode;
    return true;
}

int32_t updateRealExposureTime(CameraParameters& parameters) {
    // 780 / 60 is exactly 13, so the integer division loses nothing. An exposure of 25 gives 500
    // lines, and 500 * 780 / 60 = 6500 us.
    const int64_t lines = kExposureLines - parameters.exposure;
    const auto microseconds =
        static_cast<int32_t>(lines * kLineLengthClocks / kClocksPerMicrosecond);
    parameters.realExposureTime = microseconds;
    return microseconds;
}

bool writeSensorRegister(CameraDevice730QV& device, int32_t sensorRegister, int32_t value) {
    // Any nonzero result from the device call counts as success.
    return device.WriteSensorWord(static_cast<uint16_t>(sensorRegister & 0xFF),
                                  static_cast<uint16_t>(value & 0xFF)) != 0;
}

bool readSensorRegister(CameraDevice730QV& device, int32_t address, uint16_t& value) {
    return device.ReadWordPair(static_cast<uint16_t>(address & 0xFF), &value) != 0;
}

}  // namespace tavrin::device
