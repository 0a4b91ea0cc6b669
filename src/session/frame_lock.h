// The lock over the frame that readers see: the published output image and
// the flags that say whether it holds a frame and whether getImage may take
// it. Readers hold it while they copy or convert the published image.
// Whoever produces frames holds it only to publish one, never while it
// fetches, processes or draws a frame, so that a reader waits at most for
// another reader's copy or for a publication, never for a frame pipeline.
//
// The lock knows which thread holds it, so that those long steps can check,
// and count for diagnostics, that none of them runs under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tavrin::session {

class FrameLock {
  public:
    FrameLock() = default;
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;

    void lock();
    void unlock();

    // Called at the start of each long step of a frame (fetch, pipeline,
    // draw): counts the step when the calling thread holds the lock.
    void noteLongStep();
    // The long steps that ran under the lock so far; 0 as long as the rule
    // above holds.
    uint64_t longStepsUnderLock() const { return longStepsUnderLock_.load(); }

  private:
    std::mutex mutex_;
    // Only the holder writes its own id here, so a thread that reads its own
    // id holds the lock.
    std::atomic<std::thread::id> holder_{};
    std::atomic<uint64_t> longStepsUnderLock_{0};
};

}  // namespace tavrin::session
