/*
 * Keeps a one-second list of frame arrival times for the rate. It also checks that the camera's
 * stamps rise without oversized jumps. One bad stamp stops the counting until reset.
 */
#include "frame_meter.h"

namespace tavrin::cli {

namespace {

constexpr auto kRateWindow = std::chrono::seconds(1);
// A jump larger than this between two frames is not a camera's count.
constexpr uint32_t kLargestGap = 100000;

}  // namespace

void FrameMeter::reset() {
    *this = FrameMeter{};
}

void FrameMeter::add(Clock::time_point at, uint32_t stamp) {
    recent_.push_back(at);
    // Each arrival drops the times more than a second older than itself, so recent_ never spans
    // more than kRateWindow.
    while (!recent_.empty() && at - recent_.front() > kRateWindow) {
        recent_.pop_front();
    }
    if (!stampsCount_) {
        return;
    }
    // A zero stamp, a repeat, a backward step or a jump over kLargestGap turns counting off. After
    // that, add keeps only the arrival times.
    if (stamp == 0 || (stamped_ > 0 && (stamp <= lastStamp_ || stamp - lastStamp_ > kLargestGap))) {
        stampsCount_ = false;
        return;
    }
    firstStamp_ = stamped_ == 0 ? stamp : firstStamp_;
    lastStamp_ = stamp;
    ++stamped_;
}

double FrameMeter::rate(Clock::time_point now) const {
    if (recent_.size() < 2 || now - recent_.back() > kRateWindow) {
        return 0.0;
    }
    const double seconds = std::chrono::duration<double>(recent_.back() - recent_.front()).count();
    // The rate counts gaps between arrivals, not frames: three frames over 0.1 s give 2 / 0.1 = 20
    // fps.
    return seconds > 0.0 ? static_cast<double>(recent_.size() - 1) / seconds : 0.0;
}

bool FrameMeter::counted(unsigned long& received, unsigned long& produced) const {
    if (!stampsCount_ || stamped_ < 2) {
        return false;
    }
    received = stamped_;
    // For example, stamps 5 through 9 with one of them lost give received 4 and produced 9 - 5 + 1
    // = 5.
    produced = lastStamp_ - firstStamp_ + 1UL;
    return true;
}

uint32_t frameStamp(const uint8_t* frame, int32_t stride, int32_t height) {
    const uint8_t* last = frame + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
    // The top byte is widened before its shift, because a promoted int shifted by 24 could
    // overflow; for instance, bytes 1, 2, 0, 0 give 513.
    return last[0] | last[1] << 8 | last[2] << 16 | static_cast<uint32_t>(last[3]) << 24;
}

}  // namespace tavrin::cli
