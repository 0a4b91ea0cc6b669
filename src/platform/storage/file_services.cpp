/*
 * Implements a Win32-style file API over two kinds of open file: drives from the drive table and
 * ordinary paths. CreateFileA classifies the name with parseDeviceName, builds a DriveFile or an
 * OrdinaryFile, and stores it in the process-wide HandleTable, which hands back a numeric handle.
 * Every other call looks the handle up and holds the returned shared pointer for the whole call.
 * It then goes through OpenFile, whose public methods take the per-file mutex, check the access
 * the file was opened with, and advance the position by the bytes done. The subclasses supply only
 * the locked primitives: the end, truncation, and reads and writes at an explicit position.
 */
#include "platform/storage/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/storage/drive_table.h"

// Handles are numbers from a table, never pointers: a closed, stale or
// made-up handle is not found and the call fails. Each open file keeps its
// own position and mutex, so transfers on one handle are serialised while
// different handles work in parallel. A transfer holds its file alive, so a
// CloseHandle racing with it on another thread cannot free it underneath.

namespace {

// Largest position any seek may reach; FILE_END also refuses a file end above it, so the signed
// arithmetic in seek cannot overflow.
constexpr int64_t kLargestPosition = std::numeric_limits<off_t>::max();

// Base of every open file: it owns the position and the mutex that serialises all calls on one
// handle, and it checks the access flags before a transfer. Subclasses implement the Locked hooks,
// which are called only with mutex_ held and take the position explicitly.
class OpenFile {
  public:
    OpenFile(bool readable, bool writable) : readable_(readable), writable_(writable) {}
    virtual ~OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Moves the position; false (position unchanged) for a bad method or a
    // new position below 0 or above limit.
    bool seek(int64_t distance, DWORD method, uint64_t limit, uint64_t& position) {
        std::lock_guard lock(mutex_);
        int64_t base = 0;
        // Picks the base position for each method; an unknown method fails before anything
        // changes.
        switch (method) {
            case FILE_BEGIN:
                break;
            case FILE_CURRENT:
                base = static_cast<int64_t>(position_);
                break;
            case FILE_END: {
                auto end = endLocked();
                // A size that cannot be read, or one above kLargestPosition, fails the seek rather
                // than wrapping when cast to signed.
                if (!end || *end > static_cast<uint64_t>(kLargestPosition)) {
                    return false;
                }
                base = static_cast<int64_t>(*end);
                break;
            }
            default:
                return false;
        }
        // The first test rejects an overflow of base + distance before it is computed; a negative
        // distance cannot overflow because base is never negative. Example: at position 10,
        // FILE_CURRENT with distance -20 gives -10 and fails, leaving position_ at 10.
        if ((distance > 0 && base > kLargestPosition - distance) || base + distance < 0 ||
            static_cast<uint64_t>(base + distance) > limit) {
            return false;
        }
        position_ = static_cast<uint64_t>(base + distance);
        position = position_;
        return true;
    }

    bool read(void* buffer, DWORD length, DWORD& done) {
        std::lock_guard lock(mutex_);
        if (!readable_) {
            return false;
        }
        // The position advances by whatever was transferred, even when the transfer reports
        // failure. DriveFile counts 0 on failure, so its position stays, while OrdinaryFile may
        // move by a partial count.
        const bool ok = readLocked(position_, buffer, length, done);
        position_ += done;
        return ok;
    }

    bool write(const void* buffer, DWORD length, DWORD& done) {
        std::lock_guard lock(mutex_);
        if (!writable_) {
            return false;
        }
        const bool ok = writeLocked(position_, buffer, length, done);
        position_ += done;
        return ok;
    }

    bool writeSegments(const FileSegment* segments, DWORD count, DWORD& done) {
        std::lock_guard lock(mutex_);
        if (!writable_) {
            return false;
        }
        const bool ok = writeSegmentsLocked(position_, segments, count, done);
        position_ += done;
        return ok;
    }

    // Takes the file for this process; false where another has it or the
    // file cannot be taken.
    virtual bool lockForProcess() { return false; }

    // Makes the position the end of the file; false where that cannot be.
    bool truncate() {
        std::lock_guard lock(mutex_);
        // A read-only handle fails before the subclass is asked; DriveFile refuses truncation in
        // any case.
        return writable_ && truncateLocked(position_);
    }

  protected:
    virtual std::optional<uint64_t> endLocked() = 0;
    virtual bool truncateLocked(uint64_t end) = 0;
    virtual bool readLocked(uint64_t position, void* buffer, DWORD length, DWORD& done) = 0;
    virtual bool writeLocked(uint64_t position, const void* buffer, DWORD length, DWORD& done) = 0;
    // One segment after the other; files that can do better override it.
    virtual bool writeSegmentsLocked(uint64_t position, const FileSegment* segments, DWORD count,
                                     DWORD& done) {
        // done is both the running total and the offset of the next segment from position. Empty
        // segments are skipped without a call, so a null bytes pointer is accepted for them.
        for (DWORD i = 0; i < count; ++i) {
            DWORD written = 0;
            const bool ok =
                segments[i].count == 0 ||
                writeLocked(position + done, segments[i].bytes, segments[i].count, written);
            // Bytes written by a failing segment still count, so the caller's position reflects
            // what reached the file.
            done += written;
            if (!ok) {
                return false;
            }
        }
        return true;
    }

  private:
    std::mutex mutex_;
    uint64_t position_ = 0;
    const bool readable_;
    const bool writable_;
};

// A drive of the drive table: whole transfers, nothing moves on failure.
class DriveFile final : public OpenFile {
  public:
    // For attached drives the disk object is shared with the drive table; this file keeps it alive
    // until the handle and any running transfer release it.
    DriveFile(std::shared_ptr<tavrin::platform::BlockDevice> disk, bool readable, bool writable)
        : OpenFile(readable, writable), disk_(std::move(disk)) {}

    bool lockForProcess() override { return disk_->lockForProcess(); }

  protected:
    // The disk size is what FILE_END measures from; nullopt makes the seek fail.
    std::optional<uint64_t> endLocked() override { return disk_->size(); }
    bool truncateLocked(uint64_t) override { return false; }  // a disk keeps its size

    // On failure done is left untouched at 0, so read() leaves the position unchanged.
    bool readLocked(uint64_t position, void* buffer, DWORD length, DWORD& done) override {
        if (!disk_->read(position, buffer, length)) {
            return false;
        }
        done = length;
        return true;
    }

    bool writeLocked(uint64_t position, const void* buffer, DWORD length, DWORD& done) override {
        if (!disk_->write(position, buffer, length)) {
            return false;
        }
        done = length;
        return true;
    }

  private:
    std::shared_ptr<tavrin::platform::BlockDevice> disk_;
};

// An ordinary file: a read at the end succeeds with fewer bytes, as files do.
class OrdinaryFile final : public OpenFile {
  public:
    // Takes ownership of fd and closes it in the destructor. The destructor runs only after the
    // handle table and every call in progress have dropped their pointer.
    OrdinaryFile(int fd, bool readable, bool writable) : OpenFile(readable, writable), fd_(fd) {}
    ~OrdinaryFile() override { ::close(fd_); }

  protected:
    std::optional<uint64_t> endLocked() override {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            return std::nullopt;
        }
        return static_cast<uint64_t>(info.st_size);
    }

    bool truncateLocked(uint64_t end) override {
        int result = 0;
        do {
            // Retried while interrupted by a signal; any other error is reported as failure.
            result = ::ftruncate(fd_, static_cast<off_t>(end));
        } while (result != 0 && errno == EINTR);
        return result == 0;
    }

    bool readLocked(uint64_t position, void* buffer, DWORD length, DWORD& done) override {
        auto* out = static_cast<uint8_t*>(buffer);
        // Loops because pread may return fewer bytes than asked. The end of the file (n == 0) ends
        // the loop with success and done below length: asking 100 bytes 40 before the end gives
        // true with 40.
        while (done < length) {
            ssize_t n =
                ::pread(fd_, out + done, length - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A real error fails, but done keeps the bytes already read, and read() still adds
            // them to the position.
            if (n < 0) {
                return false;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<DWORD>(n);
        }
        return true;
    }

    bool writeLocked(uint64_t position, const void* buffer, DWORD length, DWORD& done) override {
        const auto* in = static_cast<const uint8_t*>(buffer);
        while (done < length) {
            ssize_t n =
                ::pwrite(fd_, in + done, length - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Unlike a read, a write that makes no progress is a failure, so the loop cannot spin
            // without end.
            if (n <= 0) {
                return false;
            }
            done += static_cast<DWORD>(n);
        }
        return true;
    }

    // pwritev, IOV_MAX segments at a time, going on after a partial write.
    bool writeSegmentsLocked(uint64_t position, const FileSegment* segments, DWORD count,
                             DWORD& done) override {
        // One batch of at most IOV_MAX iovecs on the stack, rebuilt after each pwritev from where
        // the last one stopped.
        iovec parts[IOV_MAX];
        DWORD next = 0;     // first segment not wholly written
        DWORD skipped = 0;  // bytes of it already written
        while (next < count) {
            int used = 0;
            // The first segment starts past its bytes already written. Empty remainders are left
            // out, so used counts only segments that still have bytes.
            for (DWORD i = next; i < count && used < IOV_MAX; ++i) {
                const DWORD offset = i == next ? skipped : 0;
                if (segments[i].count > offset) {
                    parts[used++] = {
                        const_cast<uint8_t*>(static_cast<const uint8_t*>(segments[i].bytes)) +
                            offset,
                        segments[i].count - offset};
                }
            }
            // Only empty segments remain, so every byte has been written.
            if (used == 0) {
                break;
            }
            const ssize_t n = ::pwritev(fd_, parts, used, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<DWORD>(n);
            // Step over the segments the transfer finished.
            auto left = static_cast<size_t>(n);
            // Consumes whole segments while n covers their remainder, and also steps over empty
            // ones; the rest of n becomes the offset into the next segment. Example: with counts 3
            // and 5 and n = 4, the first segment is done and left = 1, so the next batch starts
            // one byte into the second.
            while (next < count && left >= segments[next].count - skipped) {
                left -= segments[next].count - skipped;
                skipped = 0;
                ++next;
            }
            skipped += static_cast<DWORD>(left);
        }
        return true;
    }

  private:
    const int fd_;
};

// Maps handle numbers to open files under one mutex, which is held only for the map operations and
// never during a transfer.
class HandleTable {
  public:
    HANDLE insert(std::shared_ptr<OpenFile> file) {
        std::lock_guard lock(mutex_);
        // Multiples of 4 from 0x104 upwards, never reused.
        nextId_ += 4;
        files_.emplace(nextId_, std::move(file));
        return reinterpret_cast<HANDLE>(nextId_);
    }

    // Returns a shared pointer so that the file outlives a concurrent remove until the caller is
    // done with it.
    std::shared_ptr<OpenFile> find(HANDLE handle) {
        std::lock_guard lock(mutex_);
        auto it = files_.find(reinterpret_cast<uintptr_t>(handle));
        return it == files_.end() ? nullptr : it->second;
    }

    // The removed file is handed back to the caller, so it is released after the table lock is
    // dropped. If a transfer still holds it, its destructor runs when that transfer ends.
    std::shared_ptr<OpenFile> remove(HANDLE handle) {
        std::lock_guard lock(mutex_);
        auto it = files_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == files_.end()) {
            return nullptr;
        }
        auto file = std::move(it->second);
        files_.erase(it);
        return file;
    }

  private:
    std::mutex mutex_;
    uintptr_t nextId_ = 0x100;
    std::unordered_map<uintptr_t, std::shared_ptr<OpenFile>> files_;
};

HandleTable& handles() {
    // Built once on first use (function-local statics initialise thread-safely) and never deleted,
    // so the table stays usable even during static destruction.
    static HandleTable* const instance = new HandleTable;
    return *instance;
}

// "\\.\PhysicalDriveN" (case-insensitive, N of 1 to 3 digits). Returns 1 and
// the number for a drive, 0 for an ordinary path, -1 for any other name in
// the device namespace.
int parseDeviceName(const char* name, int& number) {
    static constexpr char kDevicePrefix[] = "\\\\.\\";
    static constexpr char kDrive[] = "physicaldrive";
    if (std::strncmp(name, kDevicePrefix, 4) != 0) {
        return 0;
    }
    const char* p = name + 4;
    for (const char* d = kDrive; *d != '\0'; ++d, ++p) {
        // ORing with 0x20 lowercases ASCII letters, so any letter case of the drive word matches.
        // A name that ends early, or any other device name, returns -1.
        if (*p == '\0' || (*p | 0x20) != *d) {
            return -1;
        }
    }
    int value = 0;
    int digits = 0;
    // Reads at most four digits so that a fourth can be seen and rejected without overflowing
    // value. Four digits, no digits, or trailing text all give -1; leading zeros are accepted, so
    // 007 gives 7.
    for (; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits) {
        value = value * 10 + (*p - '0');
    }
    if (digits == 0 || digits > 3 || *p != '\0') {
        return -1;
    }
    number = value;
    return 1;
}

std::shared_ptr<OpenFile> openOrdinaryFile(const char* name, bool readable, bool writable,
                                           DWORD disposition) {
    // When neither read nor write access is asked for, the file opens read-only with both flags
    // false, so the handle can only seek.
    int flags = O_CLOEXEC;
    if (readable && writable) {
        flags |= O_RDWR;
    } else if (writable) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    // Each disposition maps to its open flags; an unknown one fails without touching the file
    // system.
    switch (disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            return nullptr;
    }
    // Creating or truncating needs write access; refusing here keeps a handle without it from
    // changing the file.
    if ((flags & (O_CREAT | O_TRUNC)) != 0 && !writable) {
        return nullptr;
    }
    // New files get mode 0666, reduced by the process umask.
    int fd = ::open(name, flags, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    // open accepts a directory opened read-only, so directories are refused after the fact.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<OrdinaryFile>(fd, readable, writable);
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*shareMode*/, LPVOID /*securityAttributes*/,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/,
                   HANDLE /*templateFile*/) {
    // A null or empty name fails before any lookup.
    if (name == nullptr || name[0] == '\0') {
        return INVALID_HANDLE_VALUE;
    }
    const bool readable = (access & GENERIC_READ) != 0;
    const bool writable = (access & GENERIC_WRITE) != 0;
    std::shared_ptr<OpenFile> file;
    // Allocation can throw; any exception becomes INVALID_HANDLE_VALUE instead of leaving this
    // C-style interface.
    try {
        int number = 0;
        switch (parseDeviceName(name, number)) {
            case 1:
                // A disk exists already: it is opened, never created.
                if (creationDisposition == OPEN_EXISTING) {
                    if (auto disk = tavrin::platform::openDrive(number, writable)) {
                        file = std::make_shared<DriveFile>(std::move(disk), readable, writable);
                    }
                }
                break;
            case 0:
                file = openOrdinaryFile(name, readable, writable, creationDisposition);
                break;
            // Any other device-namespace name (result -1) opens nothing.
            default:
                break;
        }
        if (!file) {
            return INVALID_HANDLE_VALUE;
        }
        return handles().insert(std::move(file));
    } catch (...) {
        return INVALID_HANDLE_VALUE;
    }
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    auto open = handles().find(file);
    if (!open) {
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part, the two 32-bit halves form one signed 64-bit distance (high 1 and low 0
    // give 0x100000000). Without one, the low part is sign-extended, so -1 moves back one byte.
    const int64_t move =
        distanceHigh != nullptr
            ? static_cast<int64_t>(
                  (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                  static_cast<uint32_t>(distance))
            : static_cast<int64_t>(distance);
    // Without a high part the result must fit in 32 bits below the failure
    // value: such a caller could not tell a larger position from a failure.
    const uint64_t limit = distanceHigh != nullptr ? static_cast<uint64_t>(kLargestPosition)
                                                   : INVALID_SET_FILE_POINTER - 1u;
    uint64_t position = 0;
    if (!open->seek(move, moveMethod, limit, position)) {
        return INVALID_SET_FILE_POINTER;
    }
    // The new position's high half goes back through distanceHigh; on failure it keeps the
    // caller's value.
    if (distanceHigh != nullptr) {
        *distanceHigh = static_cast<LONG>(static_cast<uint32_t>(position >> 32));
    }
    return static_cast<DWORD>(position);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPVOID overlapped) {
    // The count is cleared first so that it reads 0 on every failure path.
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    auto open = handles().find(file);
    if (!open || overlapped != nullptr || (buffer == nullptr && bytesToRead != 0)) {
        return FALSE;
    }
    DWORD done = 0;
    // A zero-length read succeeds without taking the file's lock, even on a write-only handle.
    const bool ok = bytesToRead == 0 || open->read(buffer, bytesToRead, done);
    if (bytesRead != nullptr) {
        *bytesRead = done;
    }
    return ok ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               LPVOID overlapped) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    auto open = handles().find(file);
    if (!open || overlapped != nullptr || (buffer == nullptr && bytesToWrite != 0)) {
        return FALSE;
    }
    DWORD done = 0;
    // A zero-length write succeeds without taking the file's lock, even on a read-only handle.
    const bool ok = bytesToWrite == 0 || open->write(buffer, bytesToWrite, done);
    if (bytesWritten != nullptr) {
        *bytesWritten = done;
    }
    return ok ? TRUE : FALSE;
}

BOOL WriteFileSegments(HANDLE file, const FileSegment* segments, DWORD count, DWORD* bytesWritten) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    auto open = handles().find(file);
    if (!open || (segments == nullptr && count != 0)) {
        return FALSE;
    }
    DWORD done = 0;
    // Unlike WriteFile, a call with no segments still goes through writeSegments, so a read-only
    // handle fails even then.
    const bool ok = open->writeSegments(segments, count, done);
    if (bytesWritten != nullptr) {
        *bytesWritten = done;
    }
    return ok ? TRUE : FALSE;
}

BOOL LockDriveForProcess(HANDLE file) {
    auto open = handles().find(file);
    // Only DriveFile overrides lockForProcess, so an ordinary file always gives FALSE.
    return open && open->lockForProcess() ? TRUE : FALSE;
}

BOOL SetEndOfFile(HANDLE file) {
    auto open = handles().find(file);
    return open && open->truncate() ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE object) {
    // The handle stops resolving at once; the file itself closes when the last call using it lets
    // go.
    return handles().remove(object) ? TRUE : FALSE;
}
