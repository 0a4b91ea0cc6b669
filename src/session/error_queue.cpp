/*
 * Keeps the codes in a fixed array shifted under one mutex: push moves every entry one slot older,
 * and takeNewest moves them back and zeroes the last slot.
 */
#include "session/error_queue.h"

#include <algorithm>

namespace tavrin::session {

void ErrorQueue::push(int32_t code) {
    std::lock_guard lock(mutex_);
    // Entries 0..18 move to 1..19, and the one in 19 is dropped.
    std::copy_backward(codes_.begin(), codes_.end() - 1, codes_.end());
    codes_[0] = code;
}

int32_t ErrorQueue::takeNewest() {
    std::lock_guard lock(mutex_);
    const int32_t newest = codes_[0];
    std::copy(codes_.begin() + 1, codes_.end(), codes_.begin());
    codes_[kDepth - 1] = 0;
    return newest;
}

std::array<int32_t, ErrorQueue::kDepth> ErrorQueue::snapshot() const {
    std::lock_guard lock(mutex_);
    return codes_;
}

}  // namespace tavrin::session
