/*
 * Tests for FrameSlots. A writer claims a buffer with beginFill, writes into it and publishes it
 * with endFill(sequence). Readers copy the newest complete slot, or one chosen slot, through a
 * callback; the copy returns that slot's sequence, or -1 when there is nothing to copy. Before
 * allocate, no buffer is handed out and nothing can be copied. waitUntil blocks until its
 * predicate holds, and the predicate is checked again after each publish or wakeWaiters call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device/frame_slots.h"

namespace tavrin::device {
namespace {

// Stores the low byte of the sequence in byte 0, so a copy can be traced to the fill that made it.
// The ASSERT returns only from this helper, not from the calling test.
void fill(FrameSlots& slots, int32_t sequence, bool singleShot = false) {
    uint8_t* buffer = slots.beginFill(singleShot);
    ASSERT_NE(buffer, nullptr);
    buffer[0] = static_cast<uint8_t>(sequence);
    slots.endFill(sequence);
}

TEST(FrameSlots, NothingToFillOrCopyBeforeAllocation) {
    FrameSlots slots;
    EXPECT_EQ(slots.beginFill(false), nullptr);
    // With nothing to copy, the callback must never run.
    EXPECT_EQ(slots.copyNewest([](const uint8_t*) { FAIL(); }), -1);
}

TEST(FrameSlots, CopiesTheNewestCompleteSlotOnly) {
    FrameSlots slots;
    slots.allocate(512);
    EXPECT_EQ(slots.copyNewest([](const uint8_t*) { FAIL() << "no frame yet"; }), -1);
    fill(slots, 1);
    fill(slots, 2);
    uint8_t seen = 0;
    // Two fills, then a copy: it returns 2 and byte 0 holds 2, so the older slot was passed over.
    EXPECT_EQ(slots.copyNewest([&](const uint8_t* slot) { seen = slot[0]; }), 2);
    EXPECT_EQ(seen, 2);
    // holdsFrameAfter(n) holds while the newest sequence is above n: 2 > 1 is true, and 2 > 2 is
    // false.
    EXPECT_TRUE(slots.holdsFrameAfter(1));
    EXPECT_FALSE(slots.holdsFrameAfter(2));
}

TEST(FrameSlots, NeverCopiesTheSlotBeingFilled) {
    FrameSlots slots;
    slots.allocate(512);
    ASSERT_NE(slots.beginFill(true), nullptr);  // a single shot fills slot 0
    // A slot in the middle of a fill returns -1 and is not handed to the callback. After
    // endFill(1) the same slot returns 1.
    EXPECT_EQ(slots.copySlot(0, [](const uint8_t*) { FAIL(); }), -1);
    slots.endFill(1);
    EXPECT_EQ(slots.copySlot(0, [](const uint8_t*) {}), 1);
    EXPECT_EQ(slots.copySlot(3, [](const uint8_t*) { FAIL(); }), -1);
}

TEST(FrameSlots, FailedFillLeavesTheSlotEmpty) {
    FrameSlots slots;
    slots.allocate(512);
    fill(slots, 1);                              // slot 1
    ASSERT_NE(slots.beginFill(false), nullptr);  // slot 2
    // A sequence of 0 marks a failed fill: newest stays at 1, and slot 2 reads 0 as if it were
    // never filled.
    slots.endFill(0);
    EXPECT_EQ(slots.newest(), 1);
    EXPECT_EQ(slots.sequence(2), 0);
    // After release, slot 1's sequence also reads 0.
    slots.release();
    EXPECT_FALSE(slots.allocated());
    EXPECT_EQ(slots.sequence(1), 0);
}

TEST(FrameSlots, AWaiterEndsWhenAFrameIsPublishedOrWhenWokenToStop) {
    FrameSlots slots;
    slots.allocate(512);
    fill(slots, 1);
    // The predicate already holds, so this must return without waiting for a wake.
    slots.waitUntil([&] { return slots.holdsFrameAfter(0); });  // already there

    std::atomic<bool> stop{false};
    std::atomic<bool> sawFrame{false};
    std::thread frameWaiter(
        [&] { slots.waitUntil([&] { return sawFrame = slots.holdsFrameAfter(1); }); });
    // Nothing here sets stop, so this waiter must stay blocked through the fill below.
    std::thread stopWaiter([&] { slots.waitUntil([&] { return stop.load(); }); });
    fill(slots, 2);
    frameWaiter.join();
    EXPECT_TRUE(sawFrame);
    // A condition that is not a frame is looked at again when the waiter is woken.
    stop = true;
    slots.wakeWaiters();
    stopWaiter.join();
}

}  // namespace
}  // namespace tavrin::device
