/*
 * Carries out the DiskMailbox transactions on its RawDisk, holding mutex_ across each seek and
 * transfer so that two threads never share the disk's file position. A frame read first rests
 * until the time PollPacer plans, then polls the status sector within a budget. A poll that finds
 * a frame reads the frame data under the same lock. Pacing state lives under pacingMutex_ and the
 * rest under restMutex_, so neither the planning nor the wait holds the disk lock. interruptRest()
 * bumps a counter and wakes the resting reader.
 */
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

// Both writes hold one lock, so no other command sector can land between the two halves of the
// pair.
bool DiskMailbox::sendCommandPair(const Sector& first, const Sector& second) {
    std::lock_guard lock(mutex_);
    if (!disk_.writeAt(kCommandOffset, first.data(), kSectorSize)) {
        return false;
    }
    return disk_.writeAt(kCommandOffset, second.data(), kSectorSize);
}

// The command write and the answer read share one lock. Another thread's command therefore cannot
// replace this one before its result byte is read.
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
    // Counts every poll attempt, including ones whose status read then fails.
    statusPolls_.fetch_add(1, std::memory_order_relaxed);
    Sector status{};
    if (!disk_.readAt(kIdentificationOffset, status.data(), kSectorSize)) {
        return Poll::Failed;
    }
    // Any frame-available byte other than 1 means no frame yet, and the caller polls again.
    if (!frameAvailable(status)) {
        return Poll::NotReady;
    }
    // The frame read stays inside the same lock as the status read that found it, so no register
    // transfer can slip in between.
    return disk_.readAt(kFrameDataOffset, destination, length) ? Poll::FrameRead
                                                               : Poll::FrameFailed;
}

bool DiskMailbox::readFrame(void* destination, uint32_t length, uint32_t pollBudget,
                            const std::function<bool()>& keepPolling) {
    // If the rest is interrupted or keepPolling() declines, the read fails before making a single
    // poll.
    if (!restUntil(planFirstPoll(), keepPolling)) {
        return false;
    }
    // With a poll budget of 0 the loop never runs and the read fails.
    for (uint32_t poll = 0; poll < pollBudget; ++poll) {
        if (keepPolling && !keepPolling()) {
            return false;
        }
        const Clock::time_point start = Clock::now();
        switch (pollOnce(destination, length)) {
            case Poll::NotReady:
                // Only NotReady polls and the successful poll are reported to the pacer; failed
                // transfers teach it nothing.
                recordPoll(start, false);
                continue;
            case Poll::FrameRead:
                recordPoll(start, true);
                return true;
            case Poll::Failed:
            case Poll::FrameFailed:
                return false;
        }
    }
    return false;
}

DiskMailbox::Clock::time_point DiskMailbox::planFirstPoll() {
    std::lock_guard lock(pacingMutex_);
    return pacer_.planFirstPoll(Clock::now());
}

// A poll that found its frame is timed by its start alone: its end comes
// after the frame read that shares its transaction.
void DiskMailbox::recordPoll(Clock::time_point start, bool foundFrame) {
    const Clock::time_point end = foundFrame ? start : Clock::now();
    std::lock_guard lock(pacingMutex_);
    pacer_.polled(start, end, foundFrame);
}

bool DiskMailbox::restUntil(Clock::time_point until, const std::function<bool()>& keepPolling) {
    if (until <= Clock::now()) {
        return true;  // no rest: the poll loop asks keepPolling() itself
    }
    std::unique_lock lock(restMutex_);
    // Only interrupts made after this snapshot end the wait. An earlier one is caught by the
    // keepPolling() test, because callers change the state before they interrupt.
    const uint64_t interruptsBefore = restInterrupts_;
    // With a predicate, wait_until returns the predicate's final value: true when interrupted or
    // declined, false when the planned time is reached. Only the timeout case therefore lets
    // polling start.
    const bool interrupted = restEnd_.wait_until(lock, until, [&] {
        return restInterrupts_ != interruptsBefore || (keepPolling && !keepPolling());
    });
    return !interrupted;
}

void DiskMailbox::interruptRest() {
    {
        std::lock_guard lock(restMutex_);
        // Incremented under restMutex_, so a waiter that is between its predicate test and its
        // wait cannot miss the change.
        ++restInterrupts_;
    }
    restEnd_.notify_all();
}

void DiskMailbox::forgetFrameTiming() {
    // Drops the frame timing learnt so far, so the first poll of a new stream is not planned from
    // an old stream's frames.
    std::lock_guard lock(pacingMutex_);
    pacer_.forget();
}

}  // namespace tavrin::device
