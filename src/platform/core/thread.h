// A thread of the library. The owner starts it with a body and joins it
// before the thread object goes away, so no thread outlives what it uses.
#pragma once

#include <functional>
#include <thread>

namespace tavrin::platform {

class Thread {
  public:
    Thread() = default;
    ~Thread() { join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts body on a new thread; false when the system refuses a thread or
    // one is still attached (join it first).
    bool start(std::function<void()> body);

    // Waits for the thread to end; nothing happens when none runs. A thread
    // that joins itself is detached instead, so that it can end on its own.
    void join();

    bool running() const { return thread_.joinable(); }

  private:
    std::thread thread_;
};

// For tests of what happens when the system has no thread to give: the nth
// start from now (1 is the next) fails as if the system refused it; 0 turns
// this off.
void refuseThreadStart(unsigned nth);

// Gives up the processor for ms milliseconds; 0 only yields.
void sleepMs(unsigned ms);

}  // namespace tavrin::platform
