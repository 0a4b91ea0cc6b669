// Windows as message receivers: posted messages reach the thread that owns
// the window, in posting order, without the poster waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/win_types.h"
#include "platform/windows/message_queue.h"

namespace {

// Per thread, because the window procedure runs on the thread that calls DispatchMessageA. Only
// the test thread's vector fills.
thread_local std::vector<LPARAM> dispatched;

// Records only messages from WM_APP upwards, so any system messages dispatched along the way do
// not change the count.
LRESULT recordParameter(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message >= WM_APP) {
        dispatched.push_back(lParam);
    }
    return 0;
}

class Messages : public ::testing::Test {
  protected:
    // Registered once for the whole suite. RegisterClassExA returns 0 when registration fails.
    static void SetUpTestSuite() {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = recordParameter;
        windowClass.lpszClassName = "MessagesTestWindow";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }
    static HWND createWindow() {
        // A zero-sized window with no parent, owned by whichever thread calls this.
        return CreateWindowExA(0, "MessagesTestWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
    }
};

TEST_F(Messages, ClassNamesAreUniqueAndRequired) {
    WNDCLASSEXA windowClass{};
    windowClass.lpfnWndProc = recordParameter;
    // Class names compare without regard to case, so this lowercase name clashes with the suite's
    // class and registration returns 0.
    windowClass.lpszClassName = "messagestestwindow";  // same name, other case
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
    // An unregistered class name yields no window.
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(Messages, PostsFromAnotherThreadArriveInOrderOnTheOwningThread) {
    dispatched.clear();
    const HWND window = createWindow();
    ASSERT_NE(window, nullptr);
    constexpr int kCount = 500;
    // The poster finishes while this thread is not reading: posting never waits.
    std::thread poster([window] {
        for (int i = 0; i < kCount; ++i) {
            // lParam carries the post's index, so the order of dispatch can be checked against
            // 0..499.
            ASSERT_TRUE(PostMessageA(window, WM_APP + 2, 0, i));
        }
    });
    // Joining before any read shows that all 500 posts complete with no reader draining the queue.
    poster.join();
    MSG msg;
    for (int i = 0; i < kCount; ++i) {
        // GetMessageA returns TRUE for anything but WM_QUIT. With a null window filter it takes
        // messages for every window of this thread.
        ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
        EXPECT_EQ(msg.hwnd, window);
        DispatchMessageA(&msg);
    }
    ASSERT_EQ(dispatched.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(dispatched[static_cast<size_t>(i)], i);
    }
    DestroyWindow(window);
}

TEST_F(Messages, GetMessageWaitsForAPostFromAnotherThread) {
    const HWND window = createWindow();
    // The poster waits on this event until the test thread is about to read. This makes
    // GetMessageA likely to start on an empty queue and block.
    tavrin::platform::Event reading;
    std::thread poster([&] {
        reading.wait(tavrin::platform::kWaitForever);
        PostMessageA(window, WM_APP + 9, 3, 4);
    });
    reading.set();
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, window, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 9));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.lParam, 4);
    poster.join();
    DestroyWindow(window);
}

TEST_F(Messages, PostToWindowZeroGoesToThePostersOwnQueue) {
    std::atomic<bool> seenByOther{false};
    std::thread other([&] {
        // A null window posts to the posting thread's own queue. The other thread finds its
        // message there, and the test thread's queue stays without it.
        ASSERT_TRUE(PostMessageA(nullptr, WM_APP + 1, 0, 42));
        MSG msg;
        seenByOther = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.lParam == 42;
    });
    other.join();
    EXPECT_TRUE(seenByOther);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE));
}

TEST_F(Messages, PeekWithoutRemovalLeavesTheMessage) {
    const HWND window = createWindow();
    PostMessageA(window, WM_APP + 3, 0, 1);
    MSG msg;
    // PM_NOREMOVE returns the message but leaves it queued. The next peek removes that same
    // message, and a third finds nothing.
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 1);
    EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    DestroyWindow(window);
}

TEST_F(Messages, FiltersSelectByWindowAndRange) {
    const HWND first = createWindow();
    const HWND second = createWindow();
    PostMessageA(first, WM_APP + 1, 0, 1);
    PostMessageA(second, WM_APP + 2, 0, 2);
    MSG msg;
    // The range filter passes over the first window's earlier message and returns the second
    // window's, even though it was posted later.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 2, WM_APP + 2, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, second);
    ASSERT_TRUE(PeekMessageA(&msg, first, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 1);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Messages, DestroyedWindowRefusesPostsAndLosesItsQueuedMessages) {
    const HWND window = createWindow();
    PostMessageA(window, WM_APP + 1, 0, 1);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_APP + 1, 0, 2));
    EXPECT_FALSE(DestroyWindow(window));
    MSG msg;
    // The message queued before destruction was dropped along with the window.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST_F(Messages, WindowsOfAnEndedThreadAreGone) {
    HWND window = nullptr;
    // The window belongs to a thread that ends immediately. Once that thread is joined, the handle
    // no longer names a window.
    std::thread owner([&] { window = createWindow(); });
    owner.join();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_APP, 0, 0));
}

TEST_F(Messages, QueueRefusesPostsBeyondItsCapacity) {
    std::thread other([] {
        size_t accepted = 0;
        // Counts accepted posts to the other thread's own queue until one is refused. The 20000
        // bound ends the loop if no post is ever refused.
        while (PostMessageA(nullptr, WM_APP, 0, 0) && accepted <= 20000) {
            ++accepted;
        }
        EXPECT_EQ(accepted, tavrin::platform::MessageQueue::kCapacity);
    });
    other.join();
}

TEST_F(Messages, QuitEndsGetMessage) {
    // GetMessageA returns FALSE on WM_QUIT, and the exit code 3 comes back in wParam.
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
