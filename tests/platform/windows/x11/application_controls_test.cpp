// Buttons and labels in an application's own window (not a dialog) are
// painted on the screen while the application's loop polls or waits, and
// only around the controls: what the application shows elsewhere in the
// window, a picture of its own, is left as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "dialog_on_display.h"

namespace tavrin::testing {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPictureHeight = 150;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

bool inked(const std::vector<uint8_t>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](uint8_t value) { return value < 0x60; });
}

class ApplicationControls : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        window_ = keep(createTopLevel(kWidth, kHeight, "controls"));
        ASSERT_NE(window_, nullptr);
        paintPattern(window_, kWidth, kHeight, 5);
        button_ = CreateWindowExA(0, "BUTTON", "Start", kChild | BS_PUSHBUTTON, 10, 160, 90, 26,
                                  window_, nullptr, nullptr, nullptr);
        label_ = CreateWindowExA(0, "STATIC", "", kChild | SS_LEFT, 110, 166, 200, 16, window_,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(button_, nullptr) << "the control classes are there from the start";
        ASSERT_NE(label_, nullptr);
        picture_ = surfacePixels(window_, kPicture);
    }

    std::vector<uint8_t> pixelsOf(HWND control) const {
        return surfacePixels(window_, placeInTopLevel(control));
    }

    static constexpr RECT kPicture{0, 0, kWidth, kPictureHeight};
    HWND window_ = nullptr;
    HWND button_ = nullptr;
    HWND label_ = nullptr;
    std::vector<uint8_t> picture_;
};

// The two kinds of loop an application runs: one that polls between its
// own work, one that sleeps in GetMessageA until something arrives.
TEST_F(ApplicationControls, PaintedWhileTheLoopPollsOrWaitsAndOnlyAroundThem) {
    struct Case {
        const char* loop;
        bool waits;
    };
    for (const Case& c : {Case{"polls", false}, Case{"waits", true}}) {
        SCOPED_TRACE(c.loop);
        const auto turn = [&] {
            MSG msg;
            if (!c.waits) {
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    DispatchMessageA(&msg);
                }
                return;
            }
            std::jthread waker([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                PostMessageA(window_, WM_USER, 0, 0);
            });
            while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != WM_USER) {
                DispatchMessageA(&msg);
            }
        };
        const std::string text = std::string("Shown while the loop ") + c.loop;
        const std::vector<uint8_t> before = pixelsOf(label_);
        SetWindowTextA(label_, text.c_str());
        EXPECT_TRUE(eventually([&] {
            turn();
            return inked(pixelsOf(button_)) && pixelsOf(label_) != before;
        }));
        EXPECT_EQ(surfacePixels(window_, kPicture), picture_)
            << "the application's own picture above the controls is untouched";
    }
}

}  // namespace
}  // namespace tavrin::testing
