// The error queue behind Tavrin_GetLastError and the notifications that
// accompany it, seen from an application with a message window.
#include <gtest/gtest.h>

#include <vector>

#include "TavrinSdk.h"
#include "api/handle_table.h"
#include "support/receiver_window.h"

namespace {

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Filled by recordMessage and shared by every test. SetUp clears it after draining, so each test
// sees only its own notifications.
std::vector<Posted> received;

LRESULT recordMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({message, wParam, lParam});
    return 0;
}

class ErrorReports : public ::testing::Test {
  protected:
    void SetUp() override {
        window = tavrin::testing::createReceiverWindow("ErrorReportsReceiver", recordMessage);
        ASSERT_NE(window, nullptr);
        camera = Tavrin_Initialize(window);
        ASSERT_NE(camera, 0u);
        // Dispatches the notifications posted while initializing into received before it is
        // cleared. The loop below then empties the queue of codes.
        drain();
        while (Tavrin_GetLastError(camera) != 0) {
        }
        received.clear();
    }
    void TearDown() override {
        Tavrin_Release(camera);
        DestroyWindow(window);
    }
    void drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }
    // Queues a code on the session directly rather than through an export, so the queue and its
    // notifications are tested on their own.
    void push(int32_t code) { tavrin::api::lookupSession(camera)->push(code); }

    HWND window = nullptr;
    TavrinCamera camera = 0;
};

TEST_F(ErrorReports, QueueReturnsNewestFirstThenZero) {
    push(5);
    push(7);
    EXPECT_EQ(Tavrin_GetLastError(camera), 7);
    EXPECT_EQ(Tavrin_GetLastError(camera), 5);
    EXPECT_EQ(Tavrin_GetLastError(camera), 0);
}

TEST_F(ErrorReports, QueueKeepsTheNewestTwenty) {
    for (int code = 1; code <= 21; ++code) {
        push(code);
    }
    // 21 pushes into a queue of twenty drop the oldest, code 1, so the reads give 21 down to 2 and
    // then 0.
    for (int expected = 21; expected >= 2; --expected) {
        EXPECT_EQ(Tavrin_GetLastError(camera), expected);
    }
    EXPECT_EQ(Tavrin_GetLastError(camera), 0);
}

TEST_F(ErrorReports, EachPushPostsAnErrorNotification) {
    push(5);
    push(7);
    drain();
    ASSERT_EQ(received.size(), 2u);
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].message, static_cast<UINT>(TAVRIN_MSG_ERROR));
        EXPECT_EQ(received[i].wParam, 0u);
    }
    EXPECT_EQ(received[0].lParam, 5);
    EXPECT_EQ(received[1].lParam, 7);
}

TEST_F(ErrorReports, UnsupportedExportsPostElevenWithoutQueueing) {
    push(4);  // sentinel that a queueing call would cover
    drain();
    received.clear();
    EXPECT_EQ(Tavrin_Trigger(camera, 1), 0);
    EXPECT_EQ(Tavrin_SetSubSample(camera, 2, 3), 0);
    drain();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].lParam, 11);
    EXPECT_EQ(received[1].lParam, 11);
    // 4 is still on top because the two 11s were posted but never queued.
    EXPECT_EQ(Tavrin_GetLastError(camera), 4);
}

TEST(ErrorReportsWithoutWindow, PostOnlyReportGoesToThePostingThreadsQueue) {
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(Tavrin_Fps(camera), 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // With no window, the report is posted to the thread, so hwnd is null.
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, static_cast<UINT>(TAVRIN_MSG_ERROR));
    EXPECT_EQ(msg.lParam, 11);
    Tavrin_Release(camera);
}

TEST(ErrorReportsWithoutWindow, PushWithoutWindowPostsNothing) {
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    tavrin::api::lookupSession(camera)->push(3);
    // Without a window a pushed code posts nothing, unlike the post-only report in the test above,
    // but it is still queued.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Tavrin_GetLastError(camera), 3);
    Tavrin_Release(camera);
}

}  // namespace
