// A disk of the host opened by path: a whole-disk block device (a real
// camera is one) or an image file standing in for one.
//
// Transfers use O_DIRECT through sector-aligned bounce buffers, so that every
// poll of the camera's identification sector reaches the device instead of
// the page cache. Transfers cover the fewest whole sectors that hold the
// bytes asked for: a status poll must never touch the frame data area next to
// it, which the camera takes as a frame read. Image files start with 512-byte
// sectors too (a file system that serves a camera, such as the emulator's,
// takes them) and move to 4096-byte blocks where the file system refuses
// smaller ones. Where it refuses O_DIRECT altogether, at the open or at the
// first transfer, the disk falls back to buffered I/O for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/storage/block_device.h"
#include "platform/storage/process_disk_lock.h"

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
    bool lockForProcess() override;

    // True while transfers bypass the page cache.
    bool usesDirectIo() const;

  private:
    HostDisk(std::string path, int fd, bool direct, bool blockDevice, size_t alignment,
             std::string enumerationName);

    struct FreeDeleter {
        void operator()(uint8_t* p) const;
    };

    // The checks every read and write makes (nothing to move succeeds, no
    // buffer or a range past the largest offset fails), then locked under
    // the mutex.
    template <typename Buffer>
    bool transfer(uint64_t offset, Buffer* buffer, size_t length,
                  bool (HostDisk::*locked)(uint64_t, Buffer*, size_t));
    bool readLocked(uint64_t offset, void* buffer, size_t length);
    bool writeLocked(uint64_t offset, const void* buffer, size_t length);
    // Runs the direct transfer until it succeeds (true) or fails for a
    // reason other than the alignment (false), relaxing the alignment in
    // between; nothing once direct I/O has been given up, for the caller's
    // buffered transfer.
    template <typename Direct>
    std::optional<bool> tryDirect(Direct direct);
    // The whole aligned blocks around [offset, offset + length), in the
    // bounce buffer: memory is null, with errno ENOMEM, when that could not
    // grow.
    struct Blocks {
        uint64_t start;
        uint64_t end;
        uint64_t alignedEnd;
        size_t span;
        uint8_t* memory;
    };
    Blocks blocksAround(uint64_t offset, size_t length);
    bool readDirect(uint64_t offset, uint8_t* out, size_t length);
    bool writeDirect(uint64_t offset, const uint8_t* in, size_t length, uint64_t fileSize);
    // After a direct transfer failed with EINVAL: larger blocks or buffered
    // I/O. False when neither is left to try.
    bool relaxDirectIo();
    bool fallBackToBuffered();
    uint8_t* bounce(size_t length);

    const std::string path_;
    const std::string enumerationName_;
    const bool blockDevice_;

    mutable std::mutex mutex_;
    int fd_;
    bool direct_;
    size_t alignment_;
    std::shared_ptr<ProcessDiskLock> processLock_;
    std::unique_ptr<uint8_t, FreeDeleter> bounce_;
    size_t bounceSize_ = 0;
};

}  // namespace tavrin::platform
