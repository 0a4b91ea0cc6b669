/*
 * Opens a host block device or image file and serves byte-addressed reads and writes on it. Direct
 * I/O is tried first: each transfer is widened to whole aligned blocks in a growing bounce buffer,
 * and a partial head or tail block is read first and modified before the write. When the kernel
 * rejects this with EINVAL, an image file first retries at 4096-byte alignment. After that the
 * descriptor drops O_DIRECT for good, and transfers go straight through pread and pwrite. One
 * mutex guards the descriptor's mode, the alignment and the bounce buffer, so transfers on one
 * disk run one at a time.
 */
#include "platform/storage/host_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tavrin::platform {

namespace {

// The bounce buffer is aligned to at least this and grown in multiples of it.
constexpr size_t kMemoryAlignment = 4096;
// Alignment tried for an image file whose direct I/O rejects smaller blocks.
constexpr size_t kFileAlignment = 4096;
// Smallest block alignment; a reported sector size can only raise it.
constexpr size_t kMinimumSector = 512;
constexpr uint64_t kLargestOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// Reads until length bytes arrived or the end of the file; the count read,
// or -1 with errno set.
ssize_t readFully(int fd, uint8_t* buffer, size_t length, uint64_t offset) {
    size_t done = 0;
    while (done < length) {
        // The count comes back short only at end of file; an interrupted call is retried.
        ssize_t n = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes all length bytes; false (errno set, 0 for a device that took no
// more) when any byte could not be written.
bool writeFully(int fd, const uint8_t* buffer, size_t length, uint64_t offset) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pwrite(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = 0;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Keeps offset + length within off_t, so no later sum wraps; for example, offset kLargestOffset
// with length 1 fails.
bool rangeFits(uint64_t offset, size_t length) {
    return offset <= kLargestOffset && length <= kLargestOffset - offset;
}

}  // namespace

void HostDisk::FreeDeleter::operator()(uint8_t* p) const {
    std::free(p);
}

std::shared_ptr<HostDisk> HostDisk::open(const std::string& path, bool writable,
                                         std::string enumerationName) {
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    bool direct = true;
    int fd = ::open(path.c_str(), flags | O_DIRECT);
    // Only EINVAL, the file system refusing O_DIRECT, leads to a buffered reopen; any other open
    // error fails.
    if (fd < 0 && errno == EINVAL) {
        // The file system does not do direct I/O (ramfs, some FUSE mounts).
        direct = false;
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    // Only block devices and regular files qualify; anything else is closed again.
    if (::fstat(fd, &info) != 0 || !(S_ISBLK(info.st_mode) || S_ISREG(info.st_mode))) {
        ::close(fd);
        return nullptr;
    }
    const bool blockDevice = S_ISBLK(info.st_mode);
    size_t alignment = kMinimumSector;
    if (blockDevice) {
        int sector = 0;
        // A sector size is used only if it is a power of two of at most 64 KiB. For example, 4096
        // gives alignment 4096, while a report of 520 leaves 512.
        if (::ioctl(fd, BLKSSZGET, &sector) == 0 && sector > 0 &&
            static_cast<size_t>(sector) <= kMemoryAlignment * 16 && (sector & (sector - 1)) == 0) {
            alignment = std::max(alignment, static_cast<size_t>(sector));
        }
    }
    return std::shared_ptr<HostDisk>(
        new HostDisk(path, fd, direct, blockDevice, alignment, std::move(enumerationName)));
}

HostDisk::HostDisk(std::string path, int fd, bool direct, bool blockDevice, size_t alignment,
                   std::string enumerationName)
    : path_(std::move(path)),
      enumerationName_(std::move(enumerationName)),
      blockDevice_(blockDevice),
      fd_(fd),
      direct_(direct),
      alignment_(alignment) {}

HostDisk::~HostDisk() {
    ::close(fd_);
}

bool HostDisk::usesDirectIo() const {
    // direct_ can be cleared by a transfer on another thread, so it is read under the lock.
    std::lock_guard lock(mutex_);
    return direct_;
}

std::optional<uint64_t> HostDisk::size() const {
    std::lock_guard lock(mutex_);
    if (blockDevice_) {
        uint64_t bytes = 0;
        if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) {
            return std::nullopt;
        }
        return bytes;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

bool HostDisk::lockForProcess() {
    std::lock_guard lock(mutex_);
    // The lock is taken once and later calls only report it; a failed attempt is tried again on
    // the next call.
    if (!processLock_) {
        processLock_ = lockDiskForProcess(fd_);
    }
    return processLock_ != nullptr;
}

uint8_t* HostDisk::bounce(size_t length) {
    // The buffer only grows, and a smaller request reuses it. Example: 5000 bytes allocates 8192,
    // which then serves any span up to that size. The memory alignment also covers a sector size
    // above 4096, and on allocation failure the old buffer is kept.
    if (length > bounceSize_) {
        const size_t rounded =
            (length + kMemoryAlignment - 1) / kMemoryAlignment * kMemoryAlignment;
        void* memory = nullptr;
        if (::posix_memalign(&memory, std::max(kMemoryAlignment, alignment_), rounded) != 0) {
            return nullptr;
        }
        bounce_.reset(static_cast<uint8_t*>(memory));
        bounceSize_ = rounded;
    }
    return bounce_.get();
}

bool HostDisk::fallBackToBuffered() {
    const int flags = ::fcntl(fd_, F_GETFL);
    // Clears O_DIRECT on the open descriptor; after success every later transfer takes the
    // buffered path.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0) {
        return false;
    }
    direct_ = false;
    return true;
}

template <typename Buffer>
bool HostDisk::transfer(uint64_t offset, Buffer* buffer, size_t length,
                        bool (HostDisk::*locked)(uint64_t, Buffer*, size_t)) {
    // An empty transfer succeeds before the buffer and range are checked, so a null buffer is
    // accepted then.
    if (length == 0) {
        return true;
    }
    if (buffer == nullptr || !rangeFits(offset, length)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return (this->*locked)(offset, buffer, length);
}

bool HostDisk::read(uint64_t offset, void* buffer, size_t length) {
    return transfer(offset, buffer, length, &HostDisk::readLocked);
}

bool HostDisk::write(uint64_t offset, const void* buffer, size_t length) {
    return transfer(offset, buffer, length, &HostDisk::writeLocked);
}

bool HostDisk::relaxDirectIo() {
    if (!direct_) {
        return false;
    }
    // For an image file, the first relaxation retries with 4096-byte blocks before direct I/O is
    // given up; a block device goes straight to buffered I/O.
    if (!blockDevice_ && alignment_ < kFileAlignment) {
        alignment_ = kFileAlignment;
        return true;
    }
    return fallBackToBuffered();
}

template <typename Direct>
std::optional<bool> HostDisk::tryDirect(Direct direct) {
    // A first EINVAL can relax the alignment and retry; a later EINVAL drops direct I/O, and the
    // nullopt result sends the caller to the buffered path. Any other errno is a failure.
    while (direct_) {
        if (direct()) {
            return true;
        }
        if (errno != EINVAL || !relaxDirectIo()) {
            return false;
        }
    }
    return std::nullopt;
}

HostDisk::Blocks HostDisk::blocksAround(uint64_t offset, size_t length) {
    Blocks blocks{};
    // Example with alignment 512, offset 700 and length 100: start 512, end 800, alignedEnd 1024,
    // span 512.
    blocks.start = offset / alignment_ * alignment_;
    blocks.end = offset + length;
    blocks.alignedEnd = (blocks.end + alignment_ - 1) / alignment_ * alignment_;
    blocks.span = static_cast<size_t>(blocks.alignedEnd - blocks.start);
    blocks.memory = bounce(blocks.span);
    if (blocks.memory == nullptr) {
        errno = ENOMEM;
    }
    return blocks;
}

bool HostDisk::readLocked(uint64_t offset, void* buffer, size_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (const auto done = tryDirect([&] { return readDirect(offset, out, length); })) {
        return *done;
    }
    ssize_t n = readFully(fd_, out, length, offset);
    // A buffered read must deliver every byte; stopping short at end of file fails.
    return n >= 0 && static_cast<size_t>(n) == length;
}

// Reads the aligned blocks around [offset, offset + length); false with errno
// set (0 for a short read) when they did not all arrive.
bool HostDisk::readDirect(uint64_t offset, uint8_t* out, size_t length) {
    const Blocks blocks = blocksAround(offset, length);
    if (blocks.memory == nullptr) {
        return false;
    }
    const ssize_t n = readFully(fd_, blocks.memory, blocks.span, blocks.start);
    if (n < 0) {
        return false;
    }
    // Only the bytes up to end must arrive, so a tail block cut short by the end of an image file
    // is accepted.
    if (static_cast<uint64_t>(n) < blocks.end - blocks.start) {
        errno = 0;
        return false;
    }
    std::memcpy(out, blocks.memory + (offset - blocks.start), length);
    return true;
}

bool HostDisk::writeLocked(uint64_t offset, const void* buffer, size_t length) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint64_t fileSize = std::numeric_limits<uint64_t>::max();
    // A block device has no file size to keep, so fileSize stays at the maximum and the truncation
    // in writeDirect never applies to it.
    if (!blockDevice_) {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            return false;
        }
        fileSize = static_cast<uint64_t>(info.st_size);
    }
    if (const auto done = tryDirect([&] { return writeDirect(offset, in, length, fileSize); })) {
        return *done;
    }
    return writeFully(fd_, in, length, offset);
}

// Writes the aligned blocks around [offset, offset + length); false with
// errno set when any part failed. A write that does not cover whole blocks
// keeps the bytes around it: the first and last block are read first (zeros
// past the end of a file, whose size is fileSize).
bool HostDisk::writeDirect(uint64_t offset, const uint8_t* in, size_t length, uint64_t fileSize) {
    const Blocks around = blocksAround(offset, length);
    if (around.memory == nullptr) {
        return false;
    }
    // Among these bindings, blocks is the bounce memory, not the record.
    const auto [start, end, alignedEnd, span, blocks] = around;
    // The lambda names the record, not its bindings: clang before 16 cannot
    // capture a structured binding, and the fuzzers are built with it.
    auto keepBlock = [&](uint64_t blockStart) {
        uint8_t* block = around.memory + (blockStart - around.start);
        const ssize_t n = readFully(fd_, block, alignment_, blockStart);
        if (n < 0) {
            return false;
        }
        // Bytes past the end of the file are zeroed so that stale bounce contents are never
        // written out.
        std::memset(block + n, 0, alignment_ - static_cast<size_t>(n));
        return true;
    };
    const bool headPartial = offset != start;
    const bool tailPartial = end != alignedEnd;
    // When head and tail fall in the same block, it is read only once; with offset 700, length 100
    // and alignment 512, both are block 512.
    if ((headPartial && !keepBlock(start)) ||
        (tailPartial && !(headPartial && alignedEnd - alignment_ == start) &&
         !keepBlock(alignedEnd - alignment_))) {
        return false;
    }
    std::memcpy(blocks + (offset - start), in, length);
    if (!writeFully(fd_, blocks, span, start)) {
        return false;
    }
    // Whole blocks written past the end of an image file leave it no longer
    // than the caller's data asks for.
    if (!blockDevice_ && alignedEnd > fileSize && end < alignedEnd) {
        return ::ftruncate(fd_, static_cast<off_t>(std::max(fileSize, end))) == 0;
    }
    return true;
}

}  // namespace tavrin::platform
