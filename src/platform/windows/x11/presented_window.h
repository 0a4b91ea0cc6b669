// One window the presenter shows: an X window of its own (a top-level
// window, or a child of another client's window), or another client's
// window whose size the presenter follows for an embedded preview. It
// pushes the changed part of the library's surface to the server: through
// a shared segment, one picture in flight at a time, or with plain
// PutImage requests where the server refuses shared memory.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/presenter_interface.h"
#include "platform/windows/x11/shared_image.h"
#include "platform/windows/x11/x_display.h"

namespace tavrin::x11 {

struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    void unite(const PixelRect& other);
    PixelRect clippedTo(int32_t limitWidth, int32_t limitHeight) const;
};

struct PushCounters {
    uint64_t imagesPut = 0;
    uint64_t imagesComplete = 0;
};

class PresentedWindow {
  public:
    PresentedWindow(XDisplay& display, TavrinPresentedWindow key) : display_(display), key_(key) {}
    ~PresentedWindow();
    PresentedWindow(const PresentedWindow&) = delete;
    PresentedWindow& operator=(const PresentedWindow&) = delete;

    // A window of our own with the id given: parent 0 for a top-level
    // window.
    void create(xcb_window_t id, xcb_window_t parent, int32_t x, int32_t y, int32_t width,
                int32_t height, uint32_t flags, const std::string& title);
    // Another client's window, followed for its size.
    void adopt(xcb_window_t foreign, int32_t width, int32_t height);

    void configure(int32_t x, int32_t y, int32_t width, int32_t height);
    void setVisible(bool visible);
    void setTitle(const std::string& title);

    TavrinPresentedWindow key() const { return key_; }
    xcb_window_t id() const { return id_; }
    bool foreign() const { return foreign_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // ---- Events of the window ----------------------------------------------
    // The server's idea of the window changed. Returns true when the size
    // or (positionKnown) the position differs from what was asked for.
    bool configured(const xcb_configure_notify_event_t& event, bool& positionKnown);
    void reparented(xcb_window_t parent) { reparented_ = parent != display_.root(); }
    // The server has read the picture in flight (or refused it: the error
    // of a request with that sequence number).
    void completed(PushCounters& counters);
    bool awaits(uint16_t sequence) const {
        return inFlight_ && static_cast<uint16_t>(inFlightSequence_) == sequence;
    }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }

    // ---- Pictures -------------------------------------------------------
    void damage(const PixelRect& rect);
    void damageAll() { damage(PixelRect{0, 0, width_, height_}); }
    // Sends the damaged part when nothing is in flight.
    void push(const TavrinPresenterHost& host, PushCounters& counters);

  private:
    void pushShared(const TavrinPresenterHost& host, const PixelRect& rect, PushCounters& counters);
    void pushPlain(const TavrinPresenterHost& host, const PixelRect& rect, PushCounters& counters);
    void setSizeHints(uint32_t flags);
    void setDecorations(bool decorated);

    XDisplay& display_;
    const TavrinPresentedWindow key_;
    xcb_window_t id_ = 0;
    bool foreign_ = false;
    bool topLevel_ = false;
    uint32_t flags_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool visible_ = false;
    bool reparented_ = false;

    PixelRect dirty_;
    bool inFlight_ = false;
    unsigned int inFlightSequence_ = 0;
    SharedImage image_;
    bool sharedRefused_ = false;
    std::vector<uint8_t> plain_;
};

}  // namespace tavrin::x11
