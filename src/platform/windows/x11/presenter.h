// The presenter: one connection and one thread that shows the library's
// windows. Every request to the server is made on that thread (which keeps
// SIGPIPE blocked for itself). Other threads queue commands and damage and
// wake it through an eventfd; it polls that and the connection, reads every
// event, runs the commands, pushes damaged surfaces and flushes.
//
//   open() --> connected, thread running --> close(): thread joined, then
//                 |                                  disconnected
//                 +--> server lost: host told once, thread ends by itself
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/windows/presenter_interface.h"
#include "platform/windows/x11/keyboard.h"
#include "platform/windows/x11/presented_window.h"
#include "platform/windows/x11/x_display.h"

namespace tavrin::x11 {

class Presenter {
  public:
    // Null when no usable display answers or no thread can be had.
    static std::unique_ptr<Presenter> open(const char* display, const TavrinPresenterHost& host);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    void screenSize(int32_t& width, int32_t& height) const;
    // The desktop's resolution for texts, read when the connection opened.
    double textResolution() const { return textResolution_; }

    void createWindow(TavrinPresentedWindow window, uint32_t parent, int32_t x, int32_t y,
                      int32_t width, int32_t height, uint32_t flags, std::string title);
    void configure(TavrinPresentedWindow window, int32_t x, int32_t y, int32_t width,
                   int32_t height);
    void setVisible(TavrinPresentedWindow window, bool visible);
    void setTitle(TavrinPresentedWindow window, std::string title);
    void destroyWindow(TavrinPresentedWindow window);
    void damage(TavrinPresentedWindow window, const PixelRect& rect);
    bool adoptForeign(TavrinPresentedWindow window, uint32_t foreign, int32_t& width,
                      int32_t& height);
    uint32_t displayWindow(TavrinPresentedWindow window) const;
    TavrinPresenterStats stats() const;

  private:
    using Command = std::function<void()>;

    Presenter(std::unique_ptr<XDisplay> display, const TavrinPresenterHost& host);
    bool start();
    void queue(Command command);
    void wake();
    void run();
    void runCommands();
    bool handleEvents();
    void handleEvent(const xcb_generic_event_t& event);
    void handleConfigure(const xcb_configure_notify_event_t& event);
    void handleButton(const xcb_button_press_event_t& event, bool pressed);
    void handleKey(const xcb_key_press_event_t& event, bool pressed);
    void report(const PresentedWindow& window, TavrinInput input);
    void takeDamage();
    void pushAll();
    void shutDown();
    PresentedWindow* byKey(TavrinPresentedWindow key);
    PresentedWindow* byId(xcb_window_t id);

    std::unique_ptr<XDisplay> display_;
    const TavrinPresenterHost host_;
    double textResolution_ = 96.0;
    Keyboard keyboard_;
    int wakeFd_ = -1;
    std::thread thread_;

    // Shared with the other threads.
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::deque<Command> commands_;
    std::unordered_map<TavrinPresentedWindow, PixelRect> damage_;
    std::unordered_map<TavrinPresentedWindow, uint32_t> ids_;
    bool stopping_ = false;
    bool finished_ = false;
    std::atomic<uint64_t> damages_{0};
    std::atomic<uint64_t> imagesPut_{0};
    std::atomic<uint64_t> imagesComplete_{0};
    std::atomic<uint64_t> cpuNanoseconds_{0};

    // The presenter thread's own.
    std::map<TavrinPresentedWindow, std::unique_ptr<PresentedWindow>> windows_;
    PushCounters counters_;
};

}  // namespace tavrin::x11
