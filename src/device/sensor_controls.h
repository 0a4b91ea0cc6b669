// The camera controls with exports of their own: mirroring, the automatic
// iris mode, raw register access and the real exposure time.
#pragma once

#include <cstdint>

#include "device/camera_device_730qv.h"
#include "device/camera_parameters.h"

namespace tavrin::device {

// Mirroring is done on the host. Each call stores the flag (non-zero is 1)
// and swaps the phase of the Bayer mode it mirrors, whether or not the flag
// changed: vertical swaps 0 <-> 1 and 2 <-> 3, horizontal 0 <-> 2 and 1 <-> 3.
void setMirrorV(CameraParameters& parameters, int32_t flag);
void setMirrorH(CameraParameters& parameters, int32_t flag);

// Accepts 0 (off), 1 (drives the exposure) and 2 (drives the global gain).
bool setAutoIris(CameraParameters& parameters, int32_t mode);

// The exposure in microseconds: 525 - exposure lines of 780 clocks at 60 MHz,
// 13 us each. Stored as the last result and returned.
int32_t updateRealExposureTime(CameraParameters& parameters);

// Sensor word write of the low 8 bits of sensorRegister and of value.
bool writeSensorRegister(CameraDevice730QV& device, int32_t sensorRegister, int32_t value);
// The byte-register pair at the low 8 bits of address, high byte first.
bool readSensorRegister(CameraDevice730QV& device, int32_t address, uint16_t& value);

}  // namespace tavrin::device
