#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device/frame_slots.h"

namespace tavrin::device {
namespace {

void fill(FrameSlots& slots, int32_t sequence, bool singleShot = false) {
    uint8_t* buffer = slots.beginFill(singleShot);
    ASSERT_NE(buffer, nullptr);
    buffer[0] = static_cast<uint8_t>(sequence);
    slots.endFill(sequence);
}

TEST(FrameSlots, NothingToFillOrCopyBeforeAllocation) {
    FrameSlots slots;
    EXPECT_EQ(slots.beginFill(false), nullptr);
    EXPECT_EQ(slots.copyNewest([](const uint8_t*) { FAIL(); }), -1);
}

TEST(FrameSlots, CopiesTheNewestCompleteSlotOnly) {
    FrameSlots slots;
    slots.allocate(512);
    EXPECT_EQ(slots.copyNewest([](const uint8_t*) { FAIL() << "no frame yet"; }), -1);
    fill(slots, 1);
    fill(slots, 2);
    uint8_t seen = 0;
    EXPECT_EQ(slots.copyNewest([&](const uint8_t* slot) { seen = slot[0]; }), 2);
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(slots.holdsFrameAfter(1));
    EXPECT_FALSE(slots.holdsFrameAfter(2));
}

TEST(FrameSlots, NeverCopiesTheSlotBeingFilled) {
    FrameSlots slots;
    slots.allocate(512);
    ASSERT_NE(slots.beginFill(true), nullptr);  // a single shot fills slot 0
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
    slots.endFill(0);
    EXPECT_EQ(slots.newest(), 1);
    EXPECT_EQ(slots.sequence(2), 0);
    slots.release();
    EXPECT_FALSE(slots.allocated());
    EXPECT_EQ(slots.sequence(1), 0);
}

TEST(FrameSlots, WaitForAFrameEndsWhenOneIsPublishedOrAtItsLimit) {
    FrameSlots slots;
    slots.allocate(512);
    fill(slots, 1);
    EXPECT_TRUE(slots.waitForFrameAfter(0, 0));   // already there
    EXPECT_FALSE(slots.waitForFrameAfter(1, 5));  // none newer within 5 ms

    // A waiter with a limit far beyond the test's time is woken by the fill.
    std::atomic<bool> woken{false};
    std::thread waiter([&] { woken = slots.waitForFrameAfter(1, 60000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fill(slots, 2);
    waiter.join();
    EXPECT_TRUE(woken);
}

}  // namespace
}  // namespace tavrin::device
