// The mailbox transfers of the device object: frame reads and the byte
// registers.
#include "device/camera_device.h"

namespace tavrin::device {

// Returns 1 only when the mailbox delivered a whole frame. deviceTimeout_ serves as the poll
// budget, so it counts status polls, not milliseconds. The read gives up between polls as soon as
// keepReading() turns false on a pause or stop.
int CameraDevice::ReadFrame(uint8_t* destination, uint32_t length) {
    if (destination == nullptr) {
        return 0;
    }
    return mailbox_.readFrame(destination, length, deviceTimeout_, [this] { return keepReading(); })
               ? 1
               : 0;
}

// Returns 1 once the command sector is written; nothing is read back to confirm the register took
// the value.
int CameraDevice::WriteByteRegister(uint16_t address, uint8_t value) {
    return mailbox_.sendCommand(byteRegisterWriteCommand(address, value)) ? 1 : 0;
}

// On a failed query, value is left unchanged and 0 is returned.
int CameraDevice::ReadByteRegister(uint16_t address, uint8_t* value) {
    uint8_t result = 0;
    if (!mailbox_.queryRegister(byteRegisterReadCommand(address), result)) {
        return 0;
    }
    if (value != nullptr) {
        *value = result;
    }
    return 1;
}

// Both halves are always attempted, the second even when the first failed.
int CameraDevice::WriteWordPair(uint16_t address, uint16_t value) {
    // The high byte goes to address and the low byte to address + 1. For example, value 0x1234 at
    // 0x3000 writes 0x12 to 0x3000 and 0x34 to 0x3001.
    const int high = WriteByteRegister(address, static_cast<uint8_t>(value >> 8));
    const int low =
        WriteByteRegister(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value & 0xFF));
    return high && low ? 1 : 0;
}

int CameraDevice::ReadWordPair(uint16_t address, uint16_t* value) {
    uint8_t high = 0;
    uint8_t low = 0;
    const int highRead = ReadByteRegister(address, &high);
    const int lowRead = ReadByteRegister(static_cast<uint16_t>(address + 1), &low);
    if (!highRead || !lowRead) {
        return 0;
    }
    // Written only when both reads succeeded; high 0x12 and low 0x34 give 0x12 * 256 + 0x34 =
    // 0x1234.
    if (value != nullptr) {
        *value = static_cast<uint16_t>(high * 256 + low);
    }
    return 1;
}

}  // namespace tavrin::device
