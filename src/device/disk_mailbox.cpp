#include "device/disk_mailbox.h"

namespace tavrin::device {

void DiskMailbox::attach(RawDisk disk) {
    std::lock_guard lock(mutex_);
    disk_ = std::move(disk);
}

void DiskMailbox::close() {
    std::lock_guard lock(mutex_);
    disk_.close();
}

bool DiskMailbox::isOpen() const {
    std::lock_guard lock(mutex_);
    return disk_.isOpen();
}

bool DiskMailbox::readIdentification(Sector& sector) {
    std::lock_guard lock(mutex_);
    sector.fill(0);
    return disk_.readAt(kIdentificationOffset, sector.data(), kSectorSize);
}

bool DiskMailbox::sendCommand(const Sector& command) {
    std::lock_guard lock(mutex_);
    return disk_.writeAt(kCommandOffset, command.data(), kSectorSize);
}

bool DiskMailbox::sendCommandPair(const Sector& first, const Sector& second) {
    std::lock_guard lock(mutex_);
    if (!disk_.writeAt(kCommandOffset, first.data(), kSectorSize)) {
        return false;
    }
    return disk_.writeAt(kCommandOffset, second.data(), kSectorSize);
}

bool DiskMailbox::queryRegister(const Sector& readCommand, uint8_t& result) {
    std::lock_guard lock(mutex_);
    if (!disk_.writeAt(kCommandOffset, readCommand.data(), kSectorSize)) {
        return false;
    }
    Sector answer{};
    if (!disk_.readAt(kIdentificationOffset, answer.data(), kSectorSize)) {
        return false;
    }
    result = registerResult(answer);
    return true;
}

DiskMailbox::Poll DiskMailbox::pollOnce(void* destination, uint32_t length) {
    std::lock_guard lock(mutex_);
    Sector status{};
    if (!disk_.readAt(kIdentificationOffset, status.data(), kSectorSize)) {
        return Poll::Failed;
    }
    if (!frameAvailable(status)) {
        return Poll::NotReady;
    }
    return disk_.readAt(kFrameDataOffset, destination, length) ? Poll::FrameRead
                                                               : Poll::FrameFailed;
}

bool DiskMailbox::readFrame(void* destination, uint32_t length, uint32_t pollBudget,
                            const std::function<bool()>& keepPolling) {
    for (uint32_t poll = 0; poll < pollBudget; ++poll) {
        if (keepPolling && !keepPolling()) {
            return false;
        }
        switch (pollOnce(destination, length)) {
            case Poll::NotReady:
                continue;
            case Poll::FrameRead:
                return true;
            case Poll::Failed:
            case Poll::FrameFailed:
                return false;
        }
    }
    return false;
}

}  // namespace tavrin::device
