/*
 * Wraps one owned handle to a physical drive. open builds the device path from the drive number
 * and folds a null result into the invalid sentinel, so isOpen tests a single value. Moves hand
 * the handle over and leave the source invalid, so only one destructor ever closes it. Each
 * transfer is an absolute seek followed by one ReadFile or WriteFile, and a closed disk fails
 * before any system call.
 */
#include "device/raw_disk.h"

#include <cstdio>
#include <utility>

#include "platform/storage/file_services.h"

namespace tavrin::device {

RawDisk::~RawDisk() {
    close();
}

RawDisk::RawDisk(RawDisk&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}

RawDisk& RawDisk::operator=(RawDisk&& other) noexcept {
    // A self-move would close the handle and then take back the invalid value, so it is skipped.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
}

RawDisk RawDisk::open(int driveNumber) {
    char path[32];
    std::snprintf(path, sizeof(path), "\\\\.\\PhysicalDrive%d", driveNumber);
    HANDLE handle =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (handle == nullptr) {
        handle = INVALID_HANDLE_VALUE;
    }
    return RawDisk(handle);
}

void RawDisk::close() {
    if (isOpen()) {
        CloseHandle(handle_);
        // Reset so that a second close, and the destructor after it, do nothing.
        handle_ = INVALID_HANDLE_VALUE;
    }
}

bool RawDisk::lockForProcess() {
    // A closed disk returns false without calling the lock.
    return isOpen() && LockDriveForProcess(handle_) != FALSE;
}

bool RawDisk::seek(uint32_t offset) {
    // FILE_BEGIN makes the offset absolute, so where an earlier transfer left the file pointer
    // never matters.
    return SetFilePointer(handle_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) !=
           INVALID_SET_FILE_POINTER;
}

bool RawDisk::readAt(uint32_t offset, void* buffer, uint32_t length) {
    if (!isOpen() || !seek(offset)) {
        return false;
    }
    DWORD transferred = 0;
    return ReadFile(handle_, buffer, length, &transferred, nullptr) != FALSE;
}

bool RawDisk::writeAt(uint32_t offset, const void* buffer, uint32_t length) {
    if (!isOpen() || !seek(offset)) {
        return false;
    }
    DWORD transferred = 0;
    return WriteFile(handle_, buffer, length, &transferred, nullptr) != FALSE;
}

}  // namespace tavrin::device
