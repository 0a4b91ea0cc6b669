// The reading thread of the device object: starts, the loop, the stop, the
// fetches of the frames it read, and the pause handshake that lets a sensor
// write run between two frame reads.
#include "device/camera_device.h"

#include <cstring>

namespace tavrin::device {

namespace {

constexpr uint32_t kPausedSleepMs = 10;
// After a failed frame read (camera gone or not answering) the loop waits a
// little before trying again instead of spinning on the disk.
constexpr uint32_t kFailedReadBackoffMs = 1;

}  // namespace

int CameraDevice::StartSingleShot() {
    return startThread(ReadingState::SingleShot);
}

int CameraDevice::StartContinuous() {
    return startThread(ReadingState::Continuous);
}

// Never two threads: one still attached from an earlier start is stopped.
int CameraDevice::startThread(ReadingState mode) {
    std::lock_guard lock(lifecycle_);
    if (readingThreadAttachedLocked()) {
        stopReadingLocked();
    }
    slots_.allocate(GetFrameReadLength());
    mailbox_.forgetFrameTiming();
    frameCounter_ = 0;
    lastDelivered_ = 0;
    state_ = mode;
    threadExit_ = std::make_unique<platform::Event>(true, false);
    if (!thread_.start([this] { ReadingLoop(); })) {
        threadExit_.reset();
        state_ = ReadingState::Idle;
        slots_.release();
        return 1;
    }
    return 0;
}

void CameraDevice::endThread() {
    if (threadExit_) {
        threadExit_->wait(platform::kWaitForever);
    }
    thread_.join();
    threadExit_.reset();
}

bool CameraDevice::readingThreadAttachedLocked() const {
    return threadExit_ != nullptr || thread_.running();
}

int CameraDevice::StopReading() {
    std::lock_guard lock(lifecycle_);
    return stopReadingLocked();
}

int CameraDevice::stopReadingLocked() {
    state_ = ReadingState::Stopping;
    mailbox_.interruptRest();
    endThread();
    state_ = ReadingState::Idle;
    slots_.release();
    return 0;
}

// A frame read gives up between polls once a pause or a stop is requested.
bool CameraDevice::keepReading() const {
    const ReadingState state = state_;
    return state != ReadingState::Paused && state != ReadingState::Stopping;
}

void CameraDevice::ReadingLoop() {
    frameCounter_ = 0;
    for (ReadingState state = state_; state != ReadingState::Stopping; state = state_) {
        if (state == ReadingState::Continuous || state == ReadingState::SingleShot) {
            if (!readOnePass(state)) {
                platform::sleepMs(kFailedReadBackoffMs);
                continue;
            }
        }
        if (pauseWaiting_) {
            pauseAck_.set();
        }
        // While paused, look every millisecond for a resume or a new pause
        // to acknowledge, so that back-to-back writes do not wait out a sleep.
        for (uint32_t slept = 0; slept < kPausedSleepMs && state_ == ReadingState::Paused;
             ++slept) {
            if (pauseWaiting_) {
                pauseAck_.set();
            }
            platform::sleepMs(1);
        }
    }
    threadExit_->set();
}

bool CameraDevice::readOnePass(ReadingState mode) {
    const bool singleShot = mode == ReadingState::SingleShot;
    uint8_t* target = slots_.beginFill(singleShot);
    if (target == nullptr || !ReadFrame(target, GetFrameReadLength())) {
        slots_.endFill(0);
        return false;
    }
    slots_.endFill(++frameCounter_);
    if (singleShot) {
        state_ = ReadingState::Stopping;
    }
    return true;
}

int CameraDevice::GetFrameStatus() {
    return slots_.holdsFrameAfter(lastDelivered_) ? 3 : 2;
}

// The last delivered frame is read at every test: a start resets it.
bool CameraDevice::WaitForFrame(const std::function<bool()>& stopWaiting) {
    bool frameWaits = false;
    slots_.waitUntil([&] {
        frameWaits = slots_.holdsFrameAfter(lastDelivered_);
        return frameWaits || stopWaiting();
    });
    return frameWaits;
}

void CameraDevice::WakeFrameWaiters() {
    slots_.wakeWaiters();
}

int CameraDevice::fetchLatestWith(uint8_t* destination, FrameCopy copy) {
    if (destination == nullptr) {
        return 1;
    }
    const int32_t sequence = slots_.copyNewest([this, destination, copy](const uint8_t* slot) {
        copy(slot, destination, width_, height_);
    });
    if (sequence < 0) {
        return 1;
    }
    lastDelivered_ = sequence;
    return 0;
}

int CameraDevice::fetchSingleShotWith(uint8_t* destination, FrameCopy copy) {
    std::lock_guard lock(lifecycle_);
    if (!threadExit_) {
        return 1;
    }
    if (threadExit_->wait(deviceTimeout_) == platform::WaitResult::TimedOut) {
        stopReadingLocked();
        return 1;
    }
    endThread();
    state_ = ReadingState::Idle;
    if (destination == nullptr) {
        return 1;
    }
    const int32_t sequence = slots_.copySlot(0, [this, destination, copy](const uint8_t* slot) {
        copy(slot, destination, width_, height_);
    });
    if (sequence < 0) {
        return 1;
    }
    lastDelivered_ = sequence;
    return 0;
}

namespace {

// The base layout: width x height packed samples, copied in one piece.
void copyPacked(const uint8_t* slot, uint8_t* destination, int width, int height) {
    std::memcpy(destination, slot, static_cast<size_t>(width) * static_cast<size_t>(height));
}

}  // namespace

int CameraDevice::FetchLatest(uint8_t* destination, int, int, int) {
    return fetchLatestWith(destination, copyPacked);
}

int CameraDevice::FetchSingleShot(uint8_t* destination, int, int, int) {
    return fetchSingleShotWith(destination, copyPacked);
}

// The paused state comes before the waiting flag. The thread acknowledges
// only after it has seen the flag, and then it sees the paused state too, so
// it starts no frame read between its acknowledgement and the resume.
int CameraDevice::PauseReading() {
    ReadingState expected = ReadingState::Continuous;
    if (!state_.compare_exchange_strong(expected, ReadingState::Paused)) {
        return 0;  // nothing streams, or another pause holds the thread already
    }
    mailbox_.interruptRest();
    if (WaitPauseAck() == 1) {
        return 1;
    }
    expected = ReadingState::Paused;
    state_.compare_exchange_strong(expected, ReadingState::Continuous);
    return -1;
}

// Only a stream that is still paused continues; a stop requested meanwhile wins.
void CameraDevice::ResumeReading(int previous) {
    if (previous != 0) {
        ReadingState expected = ReadingState::Paused;
        state_.compare_exchange_strong(expected, ReadingState::Continuous);
    }
}

int CameraDevice::WaitPauseAck() {
    bool expected = false;
    if (!pauseWaiting_.compare_exchange_strong(expected, true)) {
        return 0;
    }
    pauseAck_.reset();
    const platform::WaitResult result = pauseAck_.wait(kPauseAckWaitMs);
    pauseWaiting_ = false;
    return result == platform::WaitResult::Signalled ? 1 : 0;
}

}  // namespace tavrin::device
