// A disk of the host opened by path: a whole-disk block device (a real
// camera is one) or an image file standing in for one.
//
// Transfers use O_DIRECT through sector-aligned bounce buffers, so that every
// poll of the camera's identification sector reaches the device instead of
// the page cache. Where the file system refuses O_DIRECT, at the open or at
// the first transfer, the disk falls back to buffered I/O for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/storage/block_device.h"

namespace tavrin::platform {

class HostDisk final : public BlockDevice {
  public:
    // Opens path read-write (read-only unless writable); nullptr on failure.
    static std::shared_ptr<HostDisk> open(const std::string& path, bool writable,
                                          std::string enumerationName);

    ~HostDisk() override;
    HostDisk(const HostDisk&) = delete;
    HostDisk& operator=(const HostDisk&) = delete;

    // Whole transfers: a transfer that would pass the end of the device, or
    // of an image file when reading, fails. Writing past the end of an image
    // file extends it.
    bool read(uint64_t offset, void* buffer, size_t length) override;
    bool write(uint64_t offset, const void* buffer, size_t length) override;
    std::string enumerationName() const override { return enumerationName_; }
    std::optional<uint64_t> size() const override;

    // True while transfers bypass the page cache.
    bool usesDirectIo() const;

  private:
    HostDisk(std::string path, int fd, bool direct, bool blockDevice, size_t alignment,
             std::string enumerationName);

    struct FreeDeleter {
        void operator()(uint8_t* p) const;
    };

    bool readLocked(uint64_t offset, void* buffer, size_t length);
    bool writeLocked(uint64_t offset, const void* buffer, size_t length);
    bool readBlocks(uint64_t start, uint8_t* blocks, size_t span, uint64_t needed);
    bool fallBackToBuffered();
    uint8_t* bounce(size_t length);

    const std::string path_;
    const std::string enumerationName_;
    const bool blockDevice_;
    const size_t alignment_;

    mutable std::mutex mutex_;
    int fd_;
    bool direct_;
    std::unique_ptr<uint8_t, FreeDeleter> bounce_;
    size_t bounceSize_ = 0;
};

}  // namespace tavrin::platform
