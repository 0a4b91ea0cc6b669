// Host side of the disk mailbox for the simulated camera's tests: whole
// sector transfers made straight on the camera's block-device interface.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sim/simulated_camera.h"

namespace tavrin::sim::testing {

using Sector = std::array<uint8_t, kSectorSize>;

// Options with the given scene and pacing and Timing::instant(); every other option keeps its
// default, so faults stay off.
inline SimulatedCamera::Options quickOptions(Scene::Kind scene, SimulatedCamera::Pacing pacing) {
    SimulatedCamera::Options options;
    options.scene = scene;
    options.pacing = pacing;
    options.timing = SimulatedCamera::Timing::instant();
    return options;
}

// Reads the whole identification sector; ok, when given, gets whether the camera accepted the
// transfer.
inline Sector readIdentification(SimulatedCamera& camera, bool* ok = nullptr) {
    Sector sector{};
    const bool done = camera.read(kIdentificationOffset, sector.data(), sector.size());
    if (ok != nullptr) {
        *ok = done;
    }
    return sector;
}

// Reading this sector does not take the frame (the mailbox tests check this), so the byte can be
// polled as often as needed.
inline uint8_t frameAvailableByte(SimulatedCamera& camera) {
    return readIdentification(camera)[kFrameAvailableByte];
}

// Writes a command sector whose first bytes are `bytes`, the rest zero.
inline bool sendCommand(SimulatedCamera& camera, std::initializer_list<uint8_t> bytes) {
    // Zero-initialised, so a short command sends zeros after its bytes.
    Sector sector{};
    size_t i = 0;
    for (uint8_t byte : bytes) {
        sector[i++] = byte;
    }
    return camera.write(kCommandOffset, sector.data(), sector.size());
}

// A sensor word takes two commands: phase byte 0x00 names the register and 0x01 carries the value,
// each high byte first; the value reaches only the register named just before it.
inline void writeSensorWord(SimulatedCamera& camera, uint16_t sensorRegister, uint16_t value) {
    sendCommand(camera,
                {kWriteCommand, 0x00, uint8_t(sensorRegister >> 8), uint8_t(sensorRegister)});
    sendCommand(camera, {kWriteCommand, 0x01, uint8_t(value >> 8), uint8_t(value)});
}

inline std::vector<uint8_t> readFrame(SimulatedCamera& camera, bool* ok = nullptr) {
    // Filled with 0xEE first, so bytes the read leaves unwritten differ from the zeros the camera
    // sends.
    std::vector<uint8_t> frame(kFrameReadLength, 0xEE);
    const bool done = camera.read(kFrameDataOffset, frame.data(), frame.size());
    if (ok != nullptr) {
        *ok = done;
    }
    return frame;
}

// Sample x of line r; lines start kLinePitch bytes apart.
inline uint8_t sampleAt(const std::vector<uint8_t>& frame, int r, int x) {
    return frame[size_t(r) * kLinePitch + x];
}

}  // namespace tavrin::sim::testing
