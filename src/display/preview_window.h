// The preview window of a camera session: a child window inside the
// application's window, or a top-level window when the application gave no
// parent, into which the capture thread draws every frame.
//
//   application thread          capture thread
//   create(...)  ------------>  draw(images, index) per frame
//   isVisibleWithClientArea()   (before streaming, to size the display image)
//   destroy()    <-- waits for a draw in progress, later draws find no window
//
// The object owns the window class, the window and the window's device
// context. A second create() destroys the earlier window and its class
// before it makes the new one.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "display/draw_frame.h"
#include "display/nearest_scaler.h"
#include "imaging/image_set.h"
#include "platform/core/win_types.h"
#include "platform/gdi/gdi_types.h"

namespace tavrin::display {

// Position and size of a child preview window in its parent's client area.
struct PreviewRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class PreviewWindow {
  public:
    // owner (usually the camera session) names the window classes; null
    // means this object.
    explicit PreviewWindow(const void* owner = nullptr);
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // Registers a class of its own and creates the window: with a parent, a
    // child window at rect; without one, a top-level window centred on the
    // screen whose client area is the frame size divided by subSampleFactor
    // (1, 2 or 4). Then focuses, shows and updates it and takes its device
    // context. False when the class, the window, the update or the device
    // context failed (or subSampleFactor < 1); a window that exists stays
    // until destroy() or the next create(). Call on the thread that runs the application's
    // message loop: the window belongs to it.
    bool create(HWND parent, const PreviewRect& rect, int32_t frameWidth, int32_t frameHeight,
                int32_t subSampleFactor);

    // Draws the frame of the colour mode into the window (see drawFrame).
    // The preview conversion runs even when there is no window to draw into.
    // Any thread; serialised with create() and destroy().
    DrawPath draw(imaging::ImageSet& images, int colourModeIndex);

    // Releases the device context, destroys the window(s) and unregisters
    // the class(es); afterwards the handles are 0 and the class name is
    // empty. Harmless when nothing exists. Call on the creating thread.
    void destroy();

    // Size of the client area when there is a visible window with a
    // non-empty client area and a device context; false otherwise.
    bool isVisibleWithClientArea(int32_t& width, int32_t& height) const;

    // Sizes the display image of images to the client area when
    // isVisibleWithClientArea() holds; true when there was nothing to size.
    bool prepareDisplay(imaging::ImageSet& images, int colourModeIndex) const;

    HWND window() const;
    HDC deviceContext() const;
    std::string className() const;

  private:
    // One created window with everything it holds.
    struct Created {
        std::string className;
        HWND window = nullptr;
        HDC dc = nullptr;
    };
    static void release(Created& created);

    const void* const owner_;
    mutable std::mutex mutex_;
    Created current_;            // guarded by mutex_
    NearestScaleTables tables_;  // guarded by mutex_
};

}  // namespace tavrin::display
