// Measures what a viewer receives: the delivered frames per second over
// the last second, and, where the camera numbers its frames in the pictures
// it sends, how many of the frames it produced arrived.
#pragma once

#include <cstdint>
#include <deque>

#include "message_pump.h"

namespace tavrin::cli {

class FrameMeter {
  public:
    // Forgets every frame (a new stream begins).
    void reset();
    // A frame arrived at `at`; stamp is the number the camera gave it, 0
    // when it gave none.
    void add(Clock::time_point at, uint32_t stamp);
    // Frames per second over the last second before now; 0 when fewer than
    // two frames arrived in it.
    double rate(Clock::time_point now) const;
    // Frames received and produced since the stream began. False when the
    // frames carry no numbers, or numbers that do not count up (another
    // scene, a colour mode or an adjustment that changed the pixels).
    bool counted(unsigned long& received, unsigned long& produced) const;

  private:
    std::deque<Clock::time_point> recent_;
    uint32_t firstStamp_ = 0;
    uint32_t lastStamp_ = 0;
    unsigned long stamped_ = 0;
    bool stampsCount_ = true;
};

// The number the simulated camera's moving scene writes into the first
// four samples of a frame's last row (little-endian), from an 8-bit frame
// with its top row first.
uint32_t frameStamp(const uint8_t* frame, int32_t stride, int32_t height);

}  // namespace tavrin::cli
