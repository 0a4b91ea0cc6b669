// Events that a thread signals and others wait for, with a time-out in
// milliseconds or without limit. A manual-reset event stays signalled until
// reset; an auto-reset event releases one waiter and clears itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tavrin::platform {

enum class WaitResult { Signalled, TimedOut };

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

class Event {
  public:
    explicit Event(bool manualReset = true, bool initiallySignalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSignalled() const;

    // Waits until the event is signalled or timeoutMs milliseconds passed
    // (kWaitForever: no limit; 0: only tests the state).
    WaitResult wait(uint32_t timeoutMs);

  private:
    mutable std::mutex mutex_;
    std::condition_variable signalled_;
    const bool manualReset_;
    bool state_;
};

}  // namespace tavrin::platform
