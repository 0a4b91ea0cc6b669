// A disk that the drive table can attach at a drive number: a host block
// device, an image file, or a simulated camera.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::platform {

class BlockDevice {
  public:
    virtual ~BlockDevice() = default;

    // Whole transfers at an absolute byte offset; false when any byte fails.
    // Transfers are serialised per handle by the file services.
    virtual bool read(uint64_t offset, void* buffer, size_t length) = 0;
    virtual bool write(uint64_t offset, const void* buffer, size_t length) = 0;

    // What the disk enumeration reports for this drive, e.g.
    // "Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00".
    virtual std::string enumerationName() const = 0;

    // Size in bytes when the disk knows it; seeks relative to the end of a
    // drive need it and fail without it.
    virtual std::optional<uint64_t> size() const { return std::nullopt; }

    // Takes the disk for this process (see process_disk_lock.h) for as long
    // as this object lives; false when another process holds it. Disks that
    // no other process can reach (a simulated camera, a disk in memory) are
    // always free.
    virtual bool lockForProcess() { return true; }
};

}  // namespace tavrin::platform
