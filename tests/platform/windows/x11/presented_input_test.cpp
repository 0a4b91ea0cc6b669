// A person's input to a window on the screen (through XTEST, as the server
// sees a real mouse and keyboard) reaches the thread that created the
// window, through its own GetMessageA, with client coordinates; the close
// box's request arrives as WM_CLOSE; a disabled window gets nothing.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "display_fixture.h"

namespace tavrin::testing {
namespace {

// The next message of the calling thread's queue within the messages
// wanted, or WM_NULL when none arrives in time.
MSG nextMessage(UINT first, UINT last, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    MSG msg{};
    if (!eventually([&] { return PeekMessageA(&msg, nullptr, first, last, PM_NOREMOVE) != 0; },
                    limit)) {
        return MSG{};
    }
    GetMessageA(&msg, nullptr, first, last);
    return msg;
}

class PresentedInput : public DisplayTest {
  protected:
    // A shown window of the calling thread and its place on the screen.
    HWND shownWindow(int width, int height, XTestClient::Geometry& place) {
        const HWND window = keep(createTopLevel(width, height));
        paintPattern(window, width, height, 2);
        EXPECT_TRUE(screenShowsWindow(window));
        place = client_->geometry(platform::displayWindowOf(window));
        return window;
    }
    void click(int x, int y, uint8_t button = 1) {
        client_->movePointer(x, y);
        client_->button(button, true);
        client_->button(button, false);
    }
};

struct ButtonCase {
    uint8_t xButton;
    UINT down;
    UINT up;
    WPARAM heldWhileDown;
};

TEST_F(PresentedInput, ButtonsArriveAtTheWindowUnderThePointerInItsClientCoordinates) {
    XTestClient::Geometry place;
    const HWND window = shownWindow(200, 150, place);
    const HWND child = keep(CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, 100, 20, 50,
                                            50, window, nullptr, nullptr, nullptr));
    const ButtonCase cases[] = {{1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                                {2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
                                {3, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}};
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(int{c.xButton});
        click(place.x + 30, place.y + 40, c.xButton);
        MSG down = nextMessage(c.down, c.down);
        EXPECT_EQ(down.hwnd, window);
        EXPECT_EQ(down.lParam, MAKELPARAM(30, 40));
        EXPECT_EQ(down.wParam, c.heldWhileDown);
        EXPECT_EQ(down.pt.x, place.x + 30);
        MSG up = nextMessage(c.up, c.up);
        EXPECT_EQ(up.hwnd, window);
        EXPECT_EQ(up.wParam, 0u);
        // Inside the child: the child's own client coordinates.
        click(place.x + 110, place.y + 35, c.xButton);
        down = nextMessage(c.down, c.down);
        EXPECT_EQ(down.hwnd, child);
        EXPECT_EQ(down.lParam, MAKELPARAM(10, 15));
        nextMessage(c.up, c.up);
    }
    // The wheel: a notch away from the user and one towards, with the
    // pointer's place on the screen.
    client_->movePointer(place.x + 5, place.y + 6);
    client_->button(4, true);
    client_->button(4, false);
    client_->button(5, true);
    client_->button(5, false);
    MSG wheel = nextMessage(WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.wParam), WHEEL_DELTA);
    EXPECT_EQ(wheel.lParam, MAKELPARAM(place.x + 5, place.y + 6));
    wheel = nextMessage(WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.wParam), -WHEEL_DELTA);
    MSG move = nextMessage(WM_MOUSEMOVE, WM_MOUSEMOVE);
    EXPECT_EQ(move.hwnd, window);
}

TEST_F(PresentedInput, KeysArriveAsVirtualKeysAndCharactersAtTheFocusWindow) {
    XTestClient::Geometry place;
    const HWND window = shownWindow(120, 90, place);
    client_->focus(platform::displayWindowOf(window));
    const uint8_t a = client_->keycodeOf(XKB_KEY_a);
    const uint8_t shift = client_->keycodeOf(XKB_KEY_Shift_L);
    const uint8_t enter = client_->keycodeOf(XKB_KEY_Return);
    ASSERT_NE(a, 0);
    client_->key(a, true);
    client_->key(a, false);
    client_->key(shift, true);
    client_->key(a, true);
    client_->key(a, false);
    client_->key(shift, false);
    client_->key(enter, true);
    client_->key(enter, false);

    struct Expected {
        UINT message;
        WPARAM wParam;
    };
    const Expected expected[] = {
        {WM_KEYDOWN, 'A'},       {WM_CHAR, 'a'},  {WM_KEYUP, 'A'},       {WM_KEYDOWN, VK_SHIFT},
        {WM_KEYDOWN, 'A'},       {WM_CHAR, 'A'},  {WM_KEYUP, 'A'},       {WM_KEYUP, VK_SHIFT},
        {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_KEYUP, VK_RETURN},
    };
    for (const Expected& e : expected) {
        const MSG msg = nextMessage(WM_KEYDOWN, WM_CHAR);
        EXPECT_EQ(msg.hwnd, window);
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam);
    }
    // A focus window inside it takes the keys.
    const HWND child = keep(CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                            10, window, nullptr, nullptr, nullptr));
    SetFocus(child);
    client_->key(a, true);
    EXPECT_EQ(nextMessage(WM_KEYDOWN, WM_KEYDOWN).hwnd, child);
    client_->key(a, false);
    EXPECT_EQ(nextMessage(WM_KEYUP, WM_KEYUP).hwnd, child);
    SetFocus(nullptr);
}

TEST_F(PresentedInput, InputGoesToTheThreadThatCreatedTheWindowAlone) {
    XTestClient::Geometry mine;
    const HWND window = shownWindow(100, 80, mine);
    // Another thread's window beside it; that thread reads its own queue.
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> done{false};
    std::mutex receivedMutex;
    std::vector<MSG> received;
    const auto receivedCount = [&] {
        std::lock_guard lock(receivedMutex);
        return received.size();
    };
    std::thread other([&] {
        const HWND own = createTopLevel(100, 80);
        SetWindowPos(own, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        theirs = own;
        while (!done) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONUP, PM_REMOVE)) {
                std::lock_guard lock(receivedMutex);
                received.push_back(msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        DestroyWindow(own);
    });
    ASSERT_TRUE(eventually([&] { return theirs.load() != nullptr; }));
    ASSERT_TRUE(screenShowsWindow(theirs));
    const XTestClient::Geometry other_place = client_->geometry(platform::displayWindowOf(theirs));

    click(mine.x + 10, mine.y + 10);
    EXPECT_EQ(nextMessage(WM_LBUTTONDOWN, WM_LBUTTONDOWN).hwnd, window);
    click(other_place.x + 20, other_place.y + 30);
    // What arrives here now would be the other window's click.
    EXPECT_EQ(nextMessage(WM_LBUTTONDOWN, WM_LBUTTONDOWN, std::chrono::milliseconds(300)).message,
              static_cast<UINT>(WM_NULL));
    EXPECT_TRUE(eventually([&] { return receivedCount() >= 2; }));
    done = true;
    other.join();
    ASSERT_GE(received.size(), 2u);
    for (const MSG& msg : received) {
        EXPECT_EQ(msg.hwnd, theirs.load());
    }
    EXPECT_EQ(received.front().lParam, MAKELPARAM(20, 30));
}

TEST_F(PresentedInput, TheCloseRequestArrivesAsWmCloseAndClosesTheWindow) {
    XTestClient::Geometry place;
    const HWND window = createTopLevel(80, 60);
    ASSERT_TRUE(screenShowsWindow(window));
    client_->askToClose(platform::displayWindowOf(window));
    const MSG msg = nextMessage(WM_CLOSE, WM_CLOSE);
    EXPECT_EQ(msg.hwnd, window);
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(platform::displayWindowOf(window), 0u);
}

TEST_F(PresentedInput, ADisabledWindowGetsNoInput) {
    XTestClient::Geometry place;
    const HWND window = shownWindow(100, 80, place);
    const uint32_t id = platform::displayWindowOf(window);
    EnableWindow(window, FALSE);
    click(place.x + 10, place.y + 10);
    client_->askToClose(id);
    // The server's events arrive in order: once the resize that follows
    // has reached the window, the input before it has been dealt with.
    client_->resize(id, 101, 80);
    ASSERT_TRUE(eventually([&] {
        RECT client{};
        GetClientRect(window, &client);
        return client.right == 101;
    }));
    EnableWindow(window, TRUE);
    click(place.x + 12, place.y + 14);
    // The first click or close request is the click made once it was
    // enabled again.
    MSG msg{};
    do {
        msg = nextMessage(WM_CLOSE, WM_LBUTTONDOWN);
    } while (msg.message == WM_MOUSEMOVE || msg.message == WM_SIZE || msg.message == WM_MOVE ||
             msg.message == WM_SETFOCUS || msg.message == WM_KILLFOCUS);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(msg.lParam, MAKELPARAM(12, 14));
}

}  // namespace
}  // namespace tavrin::testing
