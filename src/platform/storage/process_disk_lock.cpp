#include "platform/storage/process_disk_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <tuple>

namespace tavrin::platform {

class ProcessDiskLock {
  public:
    explicit ProcessDiskLock(int fd) : fd_(fd) {}
    ~ProcessDiskLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ProcessDiskLock(const ProcessDiskLock&) = delete;
    ProcessDiskLock& operator=(const ProcessDiskLock&) = delete;

  private:
    // A descriptor of its own on the locked open file: the lock lives until
    // this one and the disk handle it came from are both closed.
    int fd_;
};

namespace {

// A disk is known by its device number (block devices, whatever node opened
// them) or by its file system and inode (files).
using DiskKey = std::tuple<bool, dev_t, ino_t>;

struct Locks {
    std::mutex mutex;
    std::map<DiskKey, std::weak_ptr<ProcessDiskLock>> held;
};

// Never destroyed: disks may close from other static objects' destructors.
Locks& locks() {
    static Locks* const instance = new Locks;
    return *instance;
}

int takeLock(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

}  // namespace

std::shared_ptr<ProcessDiskLock> lockDiskForProcess(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return nullptr;
    }
    const bool blockDevice = S_ISBLK(info.st_mode);
    const DiskKey key{blockDevice, blockDevice ? info.st_rdev : info.st_dev,
                      blockDevice ? 0 : info.st_ino};
    Locks& all = locks();
    std::lock_guard guard(all.mutex);
    auto& slot = all.held[key];
    if (auto held = slot.lock()) {
        return held;
    }
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return nullptr;
    }
    auto lock = std::make_shared<ProcessDiskLock>(own);
    if (takeLock(own) == EWOULDBLOCK) {
        return nullptr;
    }
    slot = lock;
    return lock;
}

}  // namespace tavrin::platform
