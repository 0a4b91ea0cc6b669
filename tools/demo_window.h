// The demonstration's application window: a top-level window of this thread
// that hosts the preview as a child and receives the SDK's notifications,
// which its procedure tallies.
#pragma once

#include <cstdint>

#include "TavrinSdk.h"
#include "message_pump.h"
#include "program_window.h"

namespace tavrin::cli {

// What the window's procedure saw. Frame notifications count only while
// expectedBuffer is set (a callback stream runs).
struct Notifications {
    // Frame notifications that carried a frame information record.
    int frames = 0;
    Clock::time_point firstFrame{};
    Clock::time_point lastFrame{};
    // The last record, read when its notification arrived.
    TavrinFrameInfo lastRecord{};
    // The newest non-zero frame rate the records reported (tenths of a
    // frame per second).
    int32_t reportedRate = 0;
    // Records that pointed elsewhere than the callback buffer, or described
    // another frame size.
    int mismatchedRecords = 0;
    // Frame notifications that reported a failure (wParam 0), and the last code.
    int failedFrames = 0;
    int32_t lastFrameFailure = 0;
    // Error notifications with a code other than 0 (streaming posts 0 for
    // every frame), and the last such code.
    int errors = 0;
    int32_t lastError = 0;

    // What the records of a callback stream must say.
    const void* expectedBuffer = nullptr;
    TavrinFrameInfo expected{};
};

class DemoWindow {
  public:
    DemoWindow() = default;
    ~DemoWindow();
    DemoWindow(const DemoWindow&) = delete;
    DemoWindow& operator=(const DemoWindow&) = delete;

    // Registers the class and creates the visible window with a client area
    // of width x height. False when either failed.
    bool create(int width, int height);
    // Gives the window a client area of width x height.
    bool resizeClient(int width, int height);

    HWND handle() const { return window_; }
    Notifications& notifications() { return notifications_; }

  private:
    static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static const ProgramWindowClass kWindowClass;

    HWND window_ = nullptr;
    bool registered_ = false;
    Notifications notifications_;
};

}  // namespace tavrin::cli
