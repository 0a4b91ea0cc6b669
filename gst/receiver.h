// The thread that receives a camera's notifications.
//
// The SDK reports through window messages, and a window's messages reach
// only the thread that created it. The receiver is that thread: it owns a
// hidden window, which the element hands to the SDK as its notification and
// frame window, and reads its queue with GetMessageA. The SDK's calls that
// create or destroy windows (a callback stream makes a preview window, the
// stop destroys it) run here as well, through call().
//
// Frame and error notifications are handed to the handlers on this thread;
// they must return promptly, since the next notification waits for them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "TavrinSdk.h"

namespace tavrin::gstreamer {

class Receiver {
  public:
    struct Handlers {
        // The newest frame's record (read when its notification arrived) and
        // how many frame notifications it stands for: more than 1 when older
        // ones waited in the queue, whose frames the SDK has since replaced.
        std::function<void(const TavrinFrameInfo& frame, int notifications)> frame;
        // A non-zero code posted to the window; frameFailed when it came as a
        // failed frame notification.
        std::function<void(int32_t code, bool frameFailed)> error;
    };

    // Starts the thread and waits until its window exists; window() is 0 when
    // no window could be made (the thread has then ended).
    explicit Receiver(Handlers handlers);
    // Ends the thread after the calls already asked for and destroys its
    // windows.
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    HWND window() const { return window_; }

    // Runs work on the receiver thread and returns when it has run. Not from
    // a handler.
    void call(const std::function<void()>& work);

    // Forgets the frame notifications still waiting: their records live in
    // the session, which must not be read once it is released. On the
    // receiver thread, after the stream has stopped.
    void discardFrameNotifications();

  private:
    struct PendingCall;

    void run(std::mutex& startLock, std::condition_variable& started, bool& ready);
    void handle(const MSG& message);
    void takeFrames(const MSG& first);
    void runCalls();
    bool postCall();

    Handlers handlers_;
    HWND window_ = nullptr;
    bool running_ = true;  // read and written on the receiver thread only
    std::mutex callsLock_;
    std::condition_variable callsDone_;
    std::deque<PendingCall*> calls_;
    bool ended_ = false;  // the loop has ended; guarded by callsLock_
    std::thread thread_;
};

}  // namespace tavrin::gstreamer
