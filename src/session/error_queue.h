// The last 20 error codes of a camera session, newest first. A slot holding
// 0 reads as empty: there is no separate count, so a pushed 0 looks like an
// empty slot to the reader.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace tavrin::session {

class ErrorQueue {
  public:
    static constexpr int kDepth = 20;

    // Records code as the newest entry; the oldest of 20 is lost.
    void push(int32_t code);

    // Removes and returns the newest entry (0 when the queue is empty).
    int32_t takeNewest();

    std::array<int32_t, kDepth> snapshot() const;

  private:
    mutable std::mutex mutex_;  // the capture thread pushes too
    std::array<int32_t, kDepth> codes_{};
};

}  // namespace tavrin::session
