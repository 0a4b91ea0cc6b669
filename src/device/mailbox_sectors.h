// The disk mailbox of the camera: three fixed places of its raw disk, each
// transferred in whole 512-byte sectors, and the layout of the two sectors
// that carry orders and answers.
//
//   byte offset  place                   direction
//   0x20000      identification sector   read   (status, frame-available, register result)
//   0x20200      command sector          write  (one order per sector)
//   0x20400      frame data area         read   (one frame, a multiple of 512 bytes)
//
// Identification sector: bytes 0..20 the text "KORVEL USB 3.0 Camera" (no
// terminator), bytes 26 and 27 the model identification, byte 256 the
// frame-available byte (1: a frame waits), byte 257 the register result.
//
// Command sector: byte 0 the command code, bytes 1..3 its operands, the rest 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrin::device {

constexpr uint32_t kSectorSize = 512;
using Sector = std::array<uint8_t, kSectorSize>;

constexpr uint32_t kIdentificationOffset = 0x20000;
constexpr uint32_t kCommandOffset = 0x20200;
constexpr uint32_t kFrameDataOffset = 0x20400;

constexpr uint8_t kStartCommand = 0x10;
constexpr uint8_t kWriteCommand = 0x20;
constexpr uint8_t kReadCommand = 0x21;

// The two identification bytes at offsets 26 and 27 of the identification sector.
struct ModelId {
    uint8_t first = 0;
    uint8_t second = 0;
};

// Rounds a transfer length up to whole sectors (unchanged when already whole).
constexpr uint32_t roundUpToSectors(uint32_t bytes) {
    return (bytes + kSectorSize - 1) / kSectorSize * kSectorSize;
}

// Command sectors.
Sector startCommand();
// One phase of a sensor word write: phase 0 carries the register number,
// phase 1 the value, both big-endian in bytes 2 and 3.
Sector sensorWordPhase(uint8_t phase, uint16_t word);
Sector byteRegisterWriteCommand(uint16_t address, uint8_t value);
Sector byteRegisterReadCommand(uint16_t address);

// Identification sector.
// True when the first 21 bytes are the family text and bytes 26, 27 are model.
bool identifiesCamera(const Sector& sector, ModelId model);
bool frameAvailable(const Sector& sector);
uint8_t registerResult(const Sector& sector);

}  // namespace tavrin::device
