/*
 * Checks the error queue: codes come back newest first, a pushed zero reads like an empty slot,
 * and only twenty entries are kept.
 */
#include "session/error_queue.h"

#include <gtest/gtest.h>

namespace tavrin::session {
namespace {

TEST(ErrorQueue, PushedZeroReadsAsAnEmptySlot) {
    ErrorQueue queue;
    queue.push(3);
    queue.push(0);
    EXPECT_EQ(queue.takeNewest(), 0);
    EXPECT_EQ(queue.takeNewest(), 3);
    EXPECT_EQ(queue.takeNewest(), 0);
}

TEST(ErrorQueue, OldestEntryIsLostAfterTwenty) {
    ErrorQueue queue;
    for (int code = 1; code <= 25; ++code) {
        queue.push(code);
    }
    // Twenty-five pushes into twenty entries drop codes 1 to 5, so the snapshot runs from 25 down
    // to 6.
    const auto entries = queue.snapshot();
    EXPECT_EQ(entries.front(), 25);
    EXPECT_EQ(entries.back(), 6);
}

}  // namespace
}  // namespace tavrin::session
