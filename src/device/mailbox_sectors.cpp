/*
 * Builds the 512-byte command sectors and reads single bytes at fixed offsets of the
 * identification sector. Each command is a zeroed sector holding a code byte and three operand
 * bytes.
 */
#include "device/mailbox_sectors.h"

#include <cstring>

namespace tavrin::device {

namespace {

constexpr char kFamilyText[] = "KORVEL USB 3.0 Camera";
// sizeof counts the terminator, so 1 is subtracted to compare only the text bytes.
constexpr size_t kFamilyTextLength = sizeof(kFamilyText) - 1;  // 21 bytes, no terminator
constexpr size_t kModelIdOffset = 26;
constexpr size_t kFrameAvailableOffset = 256;
constexpr size_t kRegisterResultOffset = 257;

Sector command(uint8_t code, uint8_t byte1, uint8_t byte2, uint8_t byte3) {
    Sector sector{};
    sector[0] = code;
    sector[1] = byte1;
    sector[2] = byte2;
    sector[3] = byte3;
    return sector;
}

uint8_t highByte(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}
uint8_t lowByte(uint16_t word) {
    return static_cast<uint8_t>(word & 0xFF);
}

}  // namespace

Sector startCommand() {
    return command(kStartCommand, 0, 0, 0);
}

// For example, phase 1 with word 0x01F4 gives bytes 0x20, 0x01, 0x01, 0xF4.
Sector sensorWordPhase(uint8_t phase, uint16_t word) {
    return command(kWriteCommand, phase, highByte(word), lowByte(word));
}

// The address is big-endian in bytes 1 and 2 and the value sits in byte 3. For example, address
// 0x3012 with value 7 gives 0x20, 0x30, 0x12, 0x07.
Sector byteRegisterWriteCommand(uint16_t address, uint8_t value) {
    return command(kWriteCommand, highByte(address), lowByte(address), value);
}

Sector byteRegisterReadCommand(uint16_t address) {
    return command(kReadCommand, highByte(address), lowByte(address), 0);
}

// All three tests must hold: the text and both model bytes.
bool identifiesCamera(const Sector& sector, ModelId model) {
    return std::memcmp(sector.data(), kFamilyText, kFamilyTextLength) == 0 &&
           sector[kModelIdOffset] == model.first && sector[kModelIdOffset + 1] == model.second;
}

// Only exactly 1 counts; any other value means no frame waits.
bool frameAvailable(const Sector& sector) {
    return sector[kFrameAvailableOffset] == 1;
}

uint8_t registerResult(const Sector& sector) {
    return sector[kRegisterResultOffset];
}

}  // namespace tavrin::device
