#include "platform/storage/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace tavrin::platform {

namespace {

// Tries of a temporary name before begin gives up; another one is only
// taken by a file that a crashed save left behind.
constexpr int kNameTries = 100;

std::atomic<unsigned> nextTemporary{0};

// The file that an existing link names; empty when it cannot be resolved.
std::string linkedFile(const std::string& link) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(link.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// "<folder>/<file>.tmp.<process>.<n>", the file's part shortened where the
// whole would not fit in one name of the folder.
std::string temporaryName(const std::string& target) {
    const size_t slash = target.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::string suffix =
        ".tmp." + std::to_string(::getpid()) + "." + std::to_string(nextTemporary++);
    const size_t room = NAME_MAX - suffix.size();
    return target.substr(0, base) + target.substr(base, room) + suffix;
}

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : file.substr(0, slash);
}

void syncFolder(const std::string& file) {
    const int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::begin(const std::string& target) {
    discard();
    inPlace_ = false;
    target_.clear();
    name_.clear();
    if (target.empty() || target.back() == '/') {
        return false;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    struct stat link {};
    if (!exists) {
        // Only a name that is free may be created; a link to nothing is not.
        if (errno != ENOENT || ::lstat(target.c_str(), &link) == 0) {
            return false;
        }
        target_ = target;
    } else if (S_ISDIR(existing.st_mode)) {
        return false;
    } else if (!S_ISREG(existing.st_mode)) {
        target_ = target;
        name_ = target;
        inPlace_ = true;
        return true;
    } else {
        const bool linked = ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        target_ = linked ? linkedFile(target) : target;
        // A file the process could not have overwritten is not replaced either.
        if (target_.empty() || ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            target_.clear();
            return false;
        }
    }

    const mode_t mode = exists ? 0600 : 0666;
    for (int attempt = 0; attempt < kNameTries && fd_ < 0; ++attempt) {
        name_ = temporaryName(target_);
        fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        target_.clear();
        name_.clear();
        return false;
    }
    pending_ = true;
    if (exists) {
        // Owner and group first: changing them may clear permission bits.
        if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Not permitted: the file belongs to this process's user and group.
        }
        ::fchmod(fd_, existing.st_mode & 0777);
    }
    return true;
}

bool ReplacementFile::commit() {
    if (inPlace_) {
        return true;
    }
    if (!pending_) {
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    // The data reaches the disk before the new name does, so that a crash
    // cannot leave the target renamed but empty.
    const bool flushed = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !flushed || ::rename(name_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    pending_ = false;
    syncFolder(target_);
    return true;
}

void ReplacementFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (pending_) {
        ::unlink(name_.c_str());
        pending_ = false;
    }
}

}  // namespace tavrin::platform
