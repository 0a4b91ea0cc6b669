// The simulated camera's sensor, its timing and the places of its disk
// mailbox, as the camera presents them to the host.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tavrin::sim {

// Sensor: a 656 x 494 RGGB mosaic read out line by line. Each line of the
// frame data area holds 656 samples followed by 16 unused bytes.
inline constexpr int kSensorWidth = 656;
inline constexpr int kSensorHeight = 494;
inline constexpr size_t kLinePitch = 672;
inline constexpr size_t kFrameBytes = kLinePitch * kSensorHeight;  // 331968
inline constexpr size_t kSectorSize = 512;
// The host reads a frame in whole sectors: 649 of them.
inline constexpr size_t kFrameReadLength =
    (kFrameBytes + kSectorSize - 1) / kSectorSize * kSectorSize;  // 332288

// Readout: 525 line times of 13 microseconds make one frame period, 6.825 ms
// (about 146.5 frames per second).
inline constexpr int kLinesPerFrame = 525;
inline constexpr std::chrono::nanoseconds kLineTime = std::chrono::microseconds(13);
inline constexpr std::chrono::nanoseconds kSensorFramePeriod = kLineTime * kLinesPerFrame;

// Disk mailbox.
inline constexpr uint64_t kIdentificationOffset = 0x20000;
inline constexpr uint64_t kCommandOffset = 0x20200;
inline constexpr uint64_t kFrameDataOffset = 0x20400;
inline constexpr size_t kFrameAvailableByte = 256;  // within the identification sector
inline constexpr size_t kRegisterResultByte = 257;
inline constexpr uint8_t kStartCommand = 0x10;
inline constexpr uint8_t kWriteCommand = 0x20;
inline constexpr uint8_t kReadCommand = 0x21;

// Sensor registers that change the picture, with their power-on values.
inline constexpr uint16_t kGlobalGainRegister = 4;
inline constexpr uint16_t kExposureRegister = 0x9A;
inline constexpr uint16_t kUnityGlobalGain = 100;
inline constexpr uint16_t kUnityExposure = 3;  // 525 - 3 = 522 exposure lines

}  // namespace tavrin::sim
