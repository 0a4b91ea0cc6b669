// Every change of the camera's settings goes through here: what each way of
// changing a setting stores in the session's parameters and what it sends to
// the sensor. The paths differ on purpose, and each is written once:
//
//   operation           stores                          sends      range
//   setGlobalGain       gain and the four colour gains  gain       refused outside
//   adjustGlobalGain    gain                            gain       the sensor clamps
//   setExposure         exposure                        exposure   refused outside
//   adjustExposure      exposure                        exposure   the sensor clamps
//   sendSensorSettings  -                               gain, exposure, mirrors
//   setMirrorV/H        flag, swaps one Bayer phase     -          any value is a flag
//   setAutoIris         mode                            -          refused outside
//
//   caller                                   uses
//   filter ids 13 and 18 (their exports)     setGlobalGain, setExposure
//   analog dialog: edit boxes and Default    adjustGlobalGain, adjustExposure
//   automatic iris on the capture thread     adjustGlobalGain, adjustExposure
//   session open, stream start, dialog Cancel  sendSensorSettings
//
// A view over the session's parameters and device object; it holds nothing
// of its own. Sensor writes pause the device's reading thread themselves.
// Without a device object (a session that could not make one) the values
// are stored and nothing is sent.
#pragma once

#include <cstdint>

#include "device/camera_device_730qv.h"
#include "settings/camera_parameters.h"

namespace tavrin::session {

class CameraControls {
  public:
    CameraControls(settings::CameraParameters& parameters, device::CameraDevice730QV* device)
        : parameters_(parameters), device_(device) {}

    // False, with nothing stored or sent, for a value outside the range.
    bool setGlobalGain(int32_t value);
    bool setExposure(int32_t value);
    void adjustGlobalGain(int32_t value);
    void adjustExposure(int32_t value);
    // The stored gain, exposure and mirror flags, to the device object.
    void sendSensorSettings();
    // The mirror flag shown in the analog dialog also reaches the device
    // object; the exports keep it on the host only.
    void sendMirrorH(int32_t flag);

    void setMirrorV(int32_t flag);
    void setMirrorH(int32_t flag);
    bool setAutoIris(int32_t mode);

    // The global gain and exposure as the device object last sent them
    // (0 without one).
    int32_t sentGlobalGain() const;
    int32_t sentExposure() const;

    // The exposure in microseconds, kept as the last result and returned.
    int32_t updateRealExposureTime();

    // Sensor word write of the low 8 bits of sensorRegister and of value;
    // false also without a device object.
    bool writeSensorRegister(int32_t sensorRegister, int32_t value);
    // The byte-register pair at the low 8 bits of address, high byte first.
    bool readSensorRegister(int32_t address, uint16_t& value);

    settings::CameraParameters& parameters() { return parameters_; }

  private:
    settings::CameraParameters& parameters_;
    device::CameraDevice730QV* device_;
};

}  // namespace tavrin::session
