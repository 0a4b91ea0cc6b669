#include "receiver.h"

#include <pthread.h>

#include <chrono>

namespace tavrin::gstreamer {

namespace {

constexpr const char* kClassName = "TavrinGstReceiver";
// Asks the receiver to run the calls queued for it.
constexpr UINT kRunCalls = WM_APP + 64;
// Threads that the SDK starts from the receiver's calls inherit the name.
constexpr const char* kThreadName = "tavrin-recv";
constexpr auto kFullQueueRetry = std::chrono::milliseconds(1);

// Messages are acted on in the loop, not dispatched: the class needs no
// procedure of its own. Registered once per process; the plugin stays
// loaded once loaded, and a class registered by an earlier load serves too.
void registerReceiverClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = kClassName;
        RegisterClassExA(&windowClass);
    });
}

}  // namespace

struct Receiver::PendingCall {
    const std::function<void()>* work;
    bool done = false;
};

Receiver::Receiver(Handlers handlers) : handlers_(std::move(handlers)) {
    std::mutex startLock;
    std::condition_variable started;
    bool ready = false;
    thread_ = std::thread([&] { run(startLock, started, ready); });
    std::unique_lock lock(startLock);
    started.wait(lock, [&] { return ready; });
}

Receiver::~Receiver() {
    if (window_ != nullptr) {
        call([this] { running_ = false; });
    }
    thread_.join();
}

void Receiver::call(const std::function<void()>& work) {
    if (std::this_thread::get_id() == thread_.get_id()) {
        work();
        return;
    }
    PendingCall pending{&work};
    bool ended = false;
    {
        std::lock_guard lock(callsLock_);
        ended = ended_;
        if (!ended) {
            calls_.push_back(&pending);
        }
    }
    if (ended) {
        // The thread is gone and with it its windows: nothing is left that
        // only it could reach.
        work();
        return;
    }
    std::unique_lock lock(callsLock_);
    while (!pending.done) {
        lock.unlock();
        const bool posted = postCall();
        lock.lock();
        // A full queue is being drained by the thread; ask again shortly.
        callsDone_.wait_for(lock, posted ? std::chrono::hours(1) : kFullQueueRetry,
                            [&] { return pending.done; });
    }
}

bool Receiver::postCall() {
    return PostMessageA(window_, kRunCalls, 0, 0) != FALSE;
}

void Receiver::run(std::mutex& startLock, std::condition_variable& started, bool& ready) {
    pthread_setname_np(pthread_self(), kThreadName);
    registerReceiverClass();
    const HWND window =
        CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    {
        // Notified under the lock: the constructor's locals live until it
        // has seen ready, and are not touched after.
        std::lock_guard lock(startLock);
        window_ = window;
        ready = true;
        started.notify_one();
    }
    if (window == nullptr) {
        return;
    }
    MSG message;
    while (running_) {
        // Only the end call stops the loop: a quit message that a window
        // procedure might post on this thread is passed over.
        const BOOL result = GetMessageA(&message, nullptr, 0, 0);
        if (result == -1) {
            break;
        }
        if (result != 0) {
            handle(message);
        }
    }
    DestroyWindow(window);
    {
        std::lock_guard lock(callsLock_);
        ended_ = true;
    }
    runCalls();
}

void Receiver::handle(const MSG& message) {
    if (message.hwnd == window_) {
        switch (message.message) {
            case TAVRIN_MSG_FRAME:
                takeFrames(message);
                return;
            case TAVRIN_MSG_ERROR:
                // Every streamed frame posts code 0.
                if (message.lParam != TAVRIN_OK && handlers_.error) {
                    handlers_.error(static_cast<int32_t>(message.lParam), false);
                }
                return;
            case kRunCalls:
                runCalls();
                return;
            default:
                break;
        }
    }
    DispatchMessageA(&message);
}

// The SDK keeps one converted frame, so of several waiting notifications
// only the newest can still be copied; they are all taken together.
void Receiver::takeFrames(const MSG& first) {
    TavrinFrameInfo newest{};
    int notifications = 0;
    MSG message = first;
    do {
        if (message.wParam != 0) {
            newest = *reinterpret_cast<const TavrinFrameInfo*>(message.wParam);
            ++notifications;
        } else if (handlers_.error) {
            handlers_.error(static_cast<int32_t>(message.lParam), true);
        }
    } while (PeekMessageA(&message, window_, TAVRIN_MSG_FRAME, TAVRIN_MSG_FRAME, PM_REMOVE));
    if (notifications > 0 && handlers_.frame) {
        handlers_.frame(newest, notifications);
    }
}

void Receiver::discardFrameNotifications() {
    MSG message;
    while (PeekMessageA(&message, window_, TAVRIN_MSG_FRAME, TAVRIN_MSG_FRAME, PM_REMOVE)) {
    }
}

void Receiver::runCalls() {
    for (;;) {
        PendingCall* pending = nullptr;
        {
            std::lock_guard lock(callsLock_);
            if (calls_.empty()) {
                return;
            }
            pending = calls_.front();
            calls_.pop_front();
        }
        (*pending->work)();
        {
            std::lock_guard lock(callsLock_);
            pending->done = true;
        }
        callsDone_.notify_all();
    }
}

}  // namespace tavrin::gstreamer
