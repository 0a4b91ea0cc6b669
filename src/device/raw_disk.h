// An open raw disk "\\.\PhysicalDrive%d" and the one primitive that every
// mailbox transfer is made of: an absolute seek followed by one whole read
// or write.
#pragma once

#include <cstdint>

#include "platform/core/win_types.h"

namespace tavrin::device {

class RawDisk {
  public:
    RawDisk() = default;
    ~RawDisk();
    RawDisk(RawDisk&& other) noexcept;
    RawDisk& operator=(RawDisk&& other) noexcept;
    RawDisk(const RawDisk&) = delete;
    RawDisk& operator=(const RawDisk&) = delete;

    // Opens drive number for reading and writing, shared; closed on failure.
    static RawDisk open(int driveNumber);

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close();

    // Keeps the disk to this process until it is closed; false when another
    // process has it.
    bool lockForProcess();

    // Seek to offset, then transfer length bytes. False when the disk is
    // closed, the seek fails or the transfer fails; the byte count that the
    // system reports is not examined.
    bool readAt(uint32_t offset, void* buffer, uint32_t length);
    bool writeAt(uint32_t offset, const void* buffer, uint32_t length);

  private:
    explicit RawDisk(HANDLE handle) : handle_(handle) {}
    bool seek(uint32_t offset);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace tavrin::device
