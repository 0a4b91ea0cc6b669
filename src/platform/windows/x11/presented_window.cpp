/*
 * Owns one X window for the presenter: it creates it and sets the window-manager properties of a
 * top-level window, or it adopts another client's window and only follows its size. Damage gathers
 * into one bounding rectangle, dirty_. push clips that rectangle to the current size and copies
 * that part of the host's surface to the server. A shared-memory put leaves inFlight_ set until
 * completed() is called. While it is set, later pushes wait and damage keeps gathering. Geometry
 * comes from configure() for what is asked and from configured() for what the server reports.
 */
#include "platform/windows/x11/presented_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavrin::x11 {

namespace {

// Windows are created and images are put at this depth with the screen's root visual.
constexpr uint8_t kDepth = 24;
// These are the events for windows created here. Adopted windows select only structure
// notifications.
constexpr uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE;
// Plain PutImage requests are kept to this size, so that one large window
// does not hold up the server's other clients.
constexpr uint32_t kPlainRequestBytes = 256 * 1024;
// Taken off the server's maximum request size to leave room for the PutImage request's own fields.
constexpr uint32_t kRequestHeaderBytes = 64;

// ICCCM WM_SIZE_HINTS, eighteen 32-bit fields.
constexpr uint32_t kUserPosition = 1;
constexpr uint32_t kUserSize = 2;
constexpr uint32_t kProgramPosition = 4;
constexpr uint32_t kProgramSize = 8;
constexpr uint32_t kMinimumSize = 16;
constexpr uint32_t kMaximumSize = 32;
constexpr uint32_t kWindowGravity = 512;
constexpr uint32_t kNorthWestGravity = 1;
// Layout used by setSizeHints: 0 flags, 1-4 position and size, 5-6 minimum, 7-8 maximum, 17
// gravity.
constexpr int kSizeHintFields = 18;
// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t kMotifDecorationsFlag = 2;
constexpr int kMotifHintFields = 5;

// The protocol's coordinates are 16 bits, sizes 16 bits and at least 1.
int16_t position16(int32_t value) {
    // For example, 40000 becomes 32767 and -40000 becomes -32768.
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}
// Zero or negative sizes become 1, and 70000 becomes 65535.
uint16_t size16(int32_t value) {
    return static_cast<uint16_t>(
        std::clamp<int32_t>(value, 1, std::numeric_limits<uint16_t>::max()));
}

}  // namespace

// Keeps the bounding box rather than an exact union. For example, {0,0,10,10} united with
// {20,5,5,5} gives {0,0,25,10}. Empty rectangles are ignored.
void PixelRect::unite(const PixelRect& other) {
    if (other.empty()) {
        return;
    }
    if (empty()) {
        *this = other;
        return;
    }
    // The right and bottom edges are computed in 64 bits before x and y are replaced. Width and
    // height then measure from the new origin and are capped at the int32 maximum.
    const int64_t right = std::max<int64_t>(int64_t{x} + width, int64_t{other.x} + other.width);
    const int64_t bottom = std::max<int64_t>(int64_t{y} + height, int64_t{other.y} + other.height);
    x = std::min(x, other.x);
    y = std::min(y, other.y);
    width = static_cast<int32_t>(std::min<int64_t>(right - x, std::numeric_limits<int32_t>::max()));
    height =
        static_cast<int32_t>(std::min<int64_t>(bottom - y, std::numeric_limits<int32_t>::max()));
}

// Clips to the area from 0 to the limits. For example, {-5,10,20,20} clipped to 10x15 gives
// {0,10,10,5}. With no overlap the result is empty.
PixelRect PixelRect::clippedTo(int32_t limitWidth, int32_t limitHeight) const {
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + width, limitWidth);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, limitHeight);
    if (right <= left || bottom <= top) {
        return PixelRect{};
    }
    return PixelRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

PresentedWindow::~PresentedWindow() {
    // The shared image is released before the window goes.
    image_.release();
    if (id_ == 0) {
        return;
    }
    xcb_connection_t* connection = display_.connection();
    // An adopted window belongs to another client, so only its event selection is undone.
    if (foreign_) {
        // Stop following the other client's window.
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(connection, id_, XCB_CW_EVENT_MASK, &none);
    } else {
        xcb_destroy_window(connection, id_);
    }
}

void PresentedWindow::create(xcb_window_t id, xcb_window_t parent, int32_t x, int32_t y,
                             int32_t width, int32_t height, uint32_t flags,
                             const std::string& title) {
    xcb_connection_t* connection = display_.connection();
    const xcb_screen_t& screen = display_.screen();
    topLevel_ = parent == 0;
    flags_ = flags;
    x_ = x, y_ = y, width_ = width, height_ = height;
    id_ = id;
    // No background: exposed parts keep what they showed until the surface
    // is put there, so nothing flashes. Depth, visual and colormap are
    // given, so that a parent of another depth takes the window too.
    // A pop-up is placed by us alone, not by the window manager.
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY |
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
    // Override-redirect applies only to top-level pop-ups; children never set it.
    const uint32_t popup = topLevel_ && (flags & TAVRIN_PRESENT_POPUP) != 0 ? 1 : 0;
    // The values follow the ascending bit order of the mask, as the protocol requires: back
    // pixmap, border pixel, bit gravity, override redirect, event mask, colormap.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE,   0, XCB_GRAVITY_NORTH_WEST, popup, kEventMask,
                               screen.default_colormap};
    xcb_create_window(connection, kDepth, id_, topLevel_ ? display_.root() : parent, position16(x),
                      position16(y), size16(width), size16(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, mask, values);
    if (topLevel_) {
        const Atoms& atoms = display_.atoms();
        // WM_PROTOCOLS lists WM_DELETE_WINDOW, so the window manager's close sends a client
        // message instead of ending the connection.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id_, atoms.wmProtocols,
                            XCB_ATOM_ATOM, 32, 1, &atoms.wmDeleteWindow);
        // WM_CLASS holds two NUL-terminated strings, the instance and the class. sizeof counts the
        // final NUL as well.
        static constexpr char kClass[] = "tavrin-sdk\0TavrinSdk";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, sizeof kClass, kClass);
        const uint32_t pid = static_cast<uint32_t>(getpid());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id_, atoms.netWmPid,
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        setTitle(title);
        setSizeHints(flags);
        setDecorations((flags & TAVRIN_PRESENT_DECORATED) != 0);
    }
    // Mapping comes after every property is set, so the window manager reads the hints when it
    // first manages the window.
    setVisible((flags & TAVRIN_PRESENT_VISIBLE) != 0);
}

// The window is not changed beyond its event mask. Position stays 0, and configure, setVisible and
// push all skip foreign windows.
void PresentedWindow::adopt(xcb_window_t foreign, int32_t width, int32_t height) {
    foreign_ = true;
    id_ = foreign;
    width_ = width;
    height_ = height;
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(display_.connection(), id_, XCB_CW_EVENT_MASK, &events);
}

void PresentedWindow::setSizeHints(uint32_t flags) {
    uint32_t hints[kSizeHintFields] = {};
    hints[0] = kUserPosition | kUserSize | kProgramPosition | kProgramSize | kWindowGravity;
    hints[1] = static_cast<uint32_t>(x_);
    hints[2] = static_cast<uint32_t>(y_);
    hints[3] = size16(width_);
    hints[4] = size16(height_);
    // A fixed-size window gets a minimum and a maximum equal to its current size.
    if ((flags & TAVRIN_PRESENT_RESIZABLE) == 0) {
        hints[0] |= kMinimumSize | kMaximumSize;
        hints[5] = hints[7] = size16(width_);
        hints[6] = hints[8] = size16(height_);
    }
    hints[17] = kNorthWestGravity;
    xcb_change_property(display_.connection(), XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, kSizeHintFields, hints);
}

void PresentedWindow::setDecorations(bool decorated) {
    // A decorated window keeps whatever _MOTIF_WM_HINTS it has. Otherwise the flags say only that
    // the decorations field is set, and that field is 0.
    if (decorated) {
        return;
    }
    const uint32_t hints[kMotifHintFields] = {kMotifDecorationsFlag, 0, 0, 0, 0};
    const xcb_atom_t atom = display_.atoms().motifWmHints;
    xcb_change_property(display_.connection(), XCB_PROP_MODE_REPLACE, id_, atom, atom, 32,
                        kMotifHintFields, hints);
}

void PresentedWindow::configure(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (foreign_ || id_ == 0) {
        return;
    }
    // The change is measured against the old size before the fields are overwritten.
    const bool resized = width != width_ || height != height_;
    x_ = x, y_ = y, width_ = width, height_ = height;
    const uint32_t values[] = {static_cast<uint32_t>(position16(x)),
                               static_cast<uint32_t>(position16(y)), size16(width), size16(height)};
    xcb_configure_window(display_.connection(), id_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // Hints are rewritten so that a fixed-size window's minimum and maximum follow the new size.
    if (topLevel_) {
        setSizeHints(flags_);
    }
    if (resized) {
        damageAll();
    }
}

void PresentedWindow::setVisible(bool visible) {
    if (foreign_ || id_ == 0) {
        return;
    }
    // A window with zero width or height stays unmapped, whatever is asked.
    visible_ = visible && width_ > 0 && height_ > 0;
    if (visible_) {
        xcb_map_window(display_.connection(), id_);
    } else {
        xcb_unmap_window(display_.connection(), id_);
    }
}

void PresentedWindow::setTitle(const std::string& title) {
    if (!topLevel_ || id_ == 0) {
        return;
    }
    xcb_connection_t* connection = display_.connection();
    const auto length = static_cast<uint32_t>(title.size());
    // The same bytes go to the UTF-8 _NET_WM_NAME and to the older WM_NAME.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id_, display_.atoms().netWmName,
                        display_.atoms().utf8String, 8, length, title.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, length, title.data());
}

bool PresentedWindow::configured(const xcb_configure_notify_event_t& event, bool& positionKnown) {
    // A window manager's own notice (sent, so marked synthetic) and the
    // server's notice of a window that is not framed give the position
    // within the parent we created the window in; a framed window's plain
    // notice gives it within the frame.
    const bool synthetic = (event.response_type & 0x80) != 0;
    // A foreign window's position is never taken. For a framed window, the plain notice's
    // coordinates are within the frame, so x_ and y_ keep their values.
    positionKnown = !foreign_ && (synthetic || !reparented_);
    const bool resized = event.width != width_ || event.height != height_;
    const bool moved = positionKnown && (event.x != x_ || event.y != y_);
    width_ = event.width;
    height_ = event.height;
    if (positionKnown) {
        x_ = event.x;
        y_ = event.y;
    }
    if (resized && !foreign_) {
        damageAll();
    }
    return resized || moved;
}

void PresentedWindow::completed(PushCounters& counters) {
    // Counts a completion at most once per push, however many times it is reported.
    if (inFlight_) {
        inFlight_ = false;
        ++counters.imagesComplete;
    }
}

void PresentedWindow::damage(const PixelRect& rect) {
    dirty_.unite(rect);
}

void PresentedWindow::push(const TavrinPresenterHost& host, PushCounters& counters) {
    // While a put is in flight, dirty_ is kept and grows, and it is sent by a later push.
    if (dirty_.empty() || inFlight_ || foreign_ || id_ == 0) {
        return;
    }
    const PixelRect rect = dirty_.clippedTo(width_, height_);
    // Cleared before sending. If the host's copy fails, that area waits for fresh damage.
    dirty_ = PixelRect{};
    if (!visible_ || rect.empty()) {
        return;  // mapping it exposes it
    }
    if (display_.sharedMemory() && !sharedRefused_) {
        pushShared(host, rect, counters);
    } else {
        pushPlain(host, rect, counters);
    }
}

void PresentedWindow::pushShared(const TavrinPresenterHost& host, const PixelRect& rect,
                                 PushCounters& counters) {
    // The segment always covers the whole window and is remade when the size changes. A failure
    // turns shared memory off for this window from then on.
    if (image_.width() != width_ || image_.height() != height_) {
        if (!image_.create(display_.connection(), width_, height_)) {
            sharedRefused_ = true;
            pushPlain(host, rect, counters);
            return;
        }
    }
    const uint32_t stride = image_.stride();
    // Four bytes a pixel. For example, rect x=10, y=2 and stride 4000 give an offset of 2*4000 +
    // 10*4 = 8040 bytes.
    uint8_t* origin =
        image_.pixels() + static_cast<size_t>(rect.y) * stride + static_cast<size_t>(rect.x) * 4;
    if (host.copySurface(host.context, key_, rect.x, rect.y, rect.width, rect.height, origin,
                         stride) == 0) {
        return;
    }
    // The source is the whole segment, with the rectangle at the same offset as in the window.
    // send_event 1 asks for a completion event, which leads to completed() through awaits().
    const xcb_void_cookie_t cookie = xcb_shm_put_image(
        display_.connection(), id_, display_.graphics(), size16(image_.width()),
        size16(image_.height()), static_cast<uint16_t>(rect.x), static_cast<uint16_t>(rect.y),
        size16(rect.width), size16(rect.height), position16(rect.x), position16(rect.y), kDepth,
        XCB_IMAGE_FORMAT_Z_PIXMAP, 1, image_.segment(), 0);
    inFlight_ = true;
    inFlightSequence_ = cookie.sequence;
    ++counters.imagesPut;
}

void PresentedWindow::pushPlain(const TavrinPresenterHost& host, const PixelRect& rect,
                                PushCounters& counters) {
    // Rows are packed tightly: rect.width * 4 bytes each.
    const uint32_t stride = static_cast<uint32_t>(rect.width) * 4;
    plain_.resize(static_cast<size_t>(stride) * static_cast<size_t>(rect.height));
    if (host.copySurface(host.context, key_, rect.x, rect.y, rect.width, rect.height, plain_.data(),
                         stride) == 0) {
        return;
    }
    const uint32_t limit =
        std::min(kPlainRequestBytes, display_.maximumRequestBytes() - kRequestHeaderBytes);
    // For example, a 1000-pixel width gives a 4000-byte stride, and a 256 KiB limit then gives
    // 262144 / 4000 = 65 rows a request. At least one row is always sent.
    const int32_t rowsPerRequest = std::max<int32_t>(1, static_cast<int32_t>(limit / stride));
    for (int32_t row = 0; row < rect.height; row += rowsPerRequest) {
        const int32_t rows = std::min(rowsPerRequest, rect.height - row);
        xcb_put_image(display_.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, id_, display_.graphics(),
                      size16(rect.width), size16(rows), position16(rect.x),
                      position16(rect.y + row), 0, kDepth, static_cast<uint32_t>(rows) * stride,
                      plain_.data() + static_cast<size_t>(row) * stride);
    }
    // Plain requests need no completion notice, so the push counts as put and complete at once.
    ++counters.imagesPut;
    ++counters.imagesComplete;
}

}  // namespace tavrin::x11
