/*
 * Keeps at most one connection to the display module per process: it opens when the first window
 * is shown or a foreign window is adopted, and closes when the count of shown windows falls to
 * zero or the library unloads. The free functions at the end all forward to one ScreenPresenter,
 * whose mutex serialises every call into the module's table. The host table it hands the module
 * sends the presenter thread's callbacks on to surface copying, input delivery and placement. The
 * atomics let frequent calls (damage, paint, change) return early without taking the lock when
 * there is no session.
 */
#include "platform/windows/screen_presenter.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/windows/display_module.h"
#include "platform/windows/presented_input.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_surface.h"

namespace tavrin::platform {

namespace {

// The screen without a display.
constexpr SIZE kFixedScreen{1920, 1080};

// The presenter session of the process and the windows it shows.
//
//   no session --first window shown, module connects--> session
//   session --last shown window gone, or unload--> no session (joined)
//   session --connection lost--> lost session: new windows stay in memory
//                                until the last shown one goes away
class ScreenPresenter {
  public:
    // Allocated and never destroyed, so the object is still alive when unloadPresenter runs as the
    // library unloads, whatever order static destructors run in.
    static ScreenPresenter& instance() {
        static ScreenPresenter* presenter = new ScreenPresenter;  // used until unload
        return *presenter;
    }

    void show(HWND window);
    void change(HWND window);
    void leave(HWND window);
    void damage(HWND window, const RECT& rect);
    SIZE screen();
    Adoption adopt(HWND window, uint32_t foreignWindow, SIZE& size);
    uint32_t displayWindow(HWND window);
    bool statistics(TavrinPresenterStats& stats);
    bool fontUnits(int points, SIZE& units);
    uint64_t missingGlyphs() const { return missingGlyphs_; }
    bool paint(HWND window, const TavrinControlLook* looks, size_t count, const char* language,
               int points);
    void unload();

  private:
    ScreenPresenter();
    // Needs mutex_ held. Returns true only when a session exists and has not been lost, opening
    // one first if needed.
    bool connectLocked();
    void closeLocked();

    static int32_t copySurface(void* context, TavrinPresentedWindow window, int32_t x, int32_t y,
                               int32_t width, int32_t height, uint8_t* pixels, uint32_t stride);
    static void input(void* context, TavrinPresentedWindow window, const TavrinInput* input);
    static void configured(void* context, TavrinPresentedWindow window, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t positionKnown);
    static void lost(void* context);

    // Guards api_, session_, shown_ and unloaded_, and every call made through api_ with a
    // session.
    std::mutex mutex_;
    TavrinPresenterHost host_{};
    const TavrinPresenterApi* api_ = nullptr;
    TavrinPresenterSession* session_ = nullptr;
    // Windows created or adopted through the current session. leave closes the session when this
    // drops to zero.
    size_t shown_ = 0;
    // Set once by unload. After that connectLocked, screen and fontUnits never load the module
    // again.
    bool unloaded_ = false;
    // Read without the lock on every frame drawn.
    std::atomic<bool> active_{false};
    // Set by the presenter thread through lost(). While it is set the old session stays open, but
    // connectLocked fails and damage and paint do nothing.
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> missingGlyphs_{0};
};

// The key is the HWND's bits widened through uintptr_t, so windowOf(keyOf(h)) == h.
HWND windowOf(TavrinPresentedWindow key) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(key));
}

TavrinPresentedWindow keyOf(HWND window) {
    return static_cast<TavrinPresentedWindow>(reinterpret_cast<uintptr_t>(window));
}

// Where the client area of a window lies: on the screen for a top-level
// window, in the other client's window for an embedded one.
struct DisplayPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
};

// Converts the outer rectangle to the client area the module works in. For example, rect.left 100
// and frame.left -8 give x = 108.
DisplayPlacement placementOf(const WindowRecord& record) {
    const RECT frame = frameOfStyle(record.style, record.exStyle);
    const SIZE client = clientSizeOf(record);
    DisplayPlacement placement;
    placement.x = static_cast<int32_t>(int64_t{record.rect.left} - frame.left);
    placement.y = static_cast<int32_t>(int64_t{record.rect.top} - frame.top);
    placement.width = client.cx;
    placement.height = client.cy;
    placement.flags |= record.visible ? TAVRIN_PRESENT_VISIBLE : 0;
    placement.flags |= (record.style & WS_THICKFRAME) != 0 ? TAVRIN_PRESENT_RESIZABLE : 0;
    placement.flags |=
        (record.style & (WS_CAPTION | WS_THICKFRAME)) != 0 ? TAVRIN_PRESENT_DECORATED : 0;
    // A pop-up counts as one only without a caption or thick frame. A captioned WS_POPUP window is
    // decorated instead.
    placement.flags |= (record.style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME)) == WS_POPUP
                           ? TAVRIN_PRESENT_POPUP
                           : 0;
    return placement;
}

// The module gets this table in open. context is this, though only lost() reads it back.
ScreenPresenter::ScreenPresenter() {
    host_.version = TAVRIN_PRESENTER_VERSION;
    host_.context = this;
    host_.copySurface = &ScreenPresenter::copySurface;
    host_.input = &ScreenPresenter::input;
    host_.configured = &ScreenPresenter::configured;
    host_.lost = &ScreenPresenter::lost;
}

bool ScreenPresenter::connectLocked() {
    if (session_ != nullptr) {
        // A lost session is kept (its windows are still counted) but refuses new windows, so they
        // stay in memory until the last shown one leaves and closeLocked runs.
        return !lost_;
    }
    if (unloaded_ || !displayWanted()) {
        return false;
    }
    api_ = loadDisplayModule();
    if (api_ == nullptr) {
        return false;
    }
    session_ = api_->open(nullptr, &host_);
    // A fresh session starts not lost. active_ is only true when open succeeded.
    lost_ = false;
    active_ = session_ != nullptr;
    return session_ != nullptr;
}

// active_ drops before close so that lock-free callers stop calling into a session that is going
// away. close joins the presenter thread, so this must not run on that thread.
void ScreenPresenter::closeLocked() {
    if (session_ == nullptr) {
        return;
    }
    active_ = false;
    api_->close(session_);
    session_ = nullptr;
    lost_ = false;
}

void ScreenPresenter::show(HWND window) {
    std::lock_guard lock(mutex_);
    if (!connectLocked()) {
        return;
    }
    std::optional<WindowRecord> record;
    uint32_t parent = 0;
    bool claimed = false;
    // The claim happens inside updateWindow, so a second show of the same window finds presented
    // set and creates nothing. Only visible surface roots qualify.
    updateWindow(window, [&](WindowRecord& r) {
        if (!r.presented && r.surfaceRoot && r.visible) {
            r.presented = claimed = true;
            record = r;
        }
    });
    if (!claimed) {
        return;
    }
    // A child is placed under its parent's foreignWindow. When the parent has none, 0 makes the
    // window top-level.
    if ((record->style & WS_CHILD) != 0) {
        const auto parentRecord = findWindow(record->parent);
        parent = parentRecord ? parentRecord->foreignWindow : 0;
    }
    const DisplayPlacement placement = placementOf(*record);
    api_->createWindow(session_, keyOf(window), parent, placement.x, placement.y, placement.width,
                       placement.height, placement.flags, record->text.c_str());
    ++shown_;
}

// The active_ test spares taking the lock when no session exists. Adopted foreign windows are
// skipped because the other client owns their placement.
void ScreenPresenter::change(HWND window) {
    if (!active_) {
        return;
    }
    std::lock_guard lock(mutex_);
    const auto record = findWindow(window);
    if (session_ == nullptr || !record || !record->presented || record->foreignWindow != 0) {
        return;
    }
    const DisplayPlacement placement = placementOf(*record);
    api_->configure(session_, keyOf(window), placement.x, placement.y, placement.width,
                    placement.height);
    api_->setVisible(session_, keyOf(window), record->visible ? 1 : 0);
    api_->setTitle(session_, keyOf(window), record->text.c_str());
}

void ScreenPresenter::leave(HWND window) {
    std::lock_guard lock(mutex_);
    if (session_ == nullptr) {
        return;
    }
    // destroyWindow goes out for any window while a session exists. shown_ is only decremented
    // when positive, so it never wraps.
    api_->destroyWindow(session_, keyOf(window));
    if (shown_ > 0 && --shown_ == 0) {
        closeLocked();
    }
}

void ScreenPresenter::damage(HWND window, const RECT& rect) {
    // Runs on every drawn frame, so both flags are checked before locking.
    if (!active_ || lost_) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (session_ != nullptr) {
        api_->damage(session_, keyOf(window), rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top);
    }
}

// With a live session, the module reports the size. Otherwise it probes the display without
// connecting, and falls back to 1920x1080 when no display is wanted or none answers.
SIZE ScreenPresenter::screen() {
    std::lock_guard lock(mutex_);
    int32_t width = 0;
    int32_t height = 0;
    if (session_ != nullptr && !lost_) {
        api_->screenSize(session_, &width, &height);
        return SIZE{width, height};
    }
    if (unloaded_ || !displayWanted()) {
        return kFixedScreen;
    }
    api_ = loadDisplayModule();
    if (api_ != nullptr && api_->probeScreen(nullptr, &width, &height) != 0) {
        return SIZE{width, height};
    }
    return kFixedScreen;
}

Adoption ScreenPresenter::adopt(HWND window, uint32_t foreignWindow, SIZE& size) {
    std::lock_guard lock(mutex_);
    if (!connectLocked()) {
        return Adoption::Headless;
    }
    int32_t width = 0;
    int32_t height = 0;
    // If the session was opened only for this call (nothing shown), it is closed again so no idle
    // connection stays.
    if (api_->adoptForeign(session_, keyOf(window), foreignWindow, &width, &height) == 0) {
        if (shown_ == 0) {
            closeLocked();
        }
        return Adoption::Missing;
    }
    // The adopted window is counted in shown_, so its leave can close the session.
    updateWindow(window, [](WindowRecord& r) { r.presented = true; });
    ++shown_;
    size = SIZE{width, height};
    return Adoption::Adopted;
}

uint32_t ScreenPresenter::displayWindow(HWND window) {
    std::lock_guard lock(mutex_);
    return session_ != nullptr ? api_->displayWindow(session_, keyOf(window)) : 0;
}

bool ScreenPresenter::statistics(TavrinPresenterStats& stats) {
    std::lock_guard lock(mutex_);
    if (session_ == nullptr) {
        return false;
    }
    api_->stats(session_, &stats);
    return true;
}

bool ScreenPresenter::fontUnits(int points, SIZE& units) {
    std::lock_guard lock(mutex_);
    if (unloaded_ || !displayWanted()) {
        return false;
    }
    // Without a session, the module is loaded just to ask. fontUnits needs a version 2 table.
    if (session_ == nullptr) {
        api_ = loadDisplayModule();
    }
    if (api_ == nullptr || api_->version < 2) {
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (api_->fontUnits(nullptr, points, &width, &height) == 0) {
        return false;
    }
    units = SIZE{width, height};
    return true;
}

bool ScreenPresenter::paint(HWND window, const TavrinControlLook* looks, size_t count,
                            const char* language, int points) {
    if (!active_ || lost_) {
        return false;
    }
    std::lock_guard lock(mutex_);
    std::shared_ptr<SurfaceBuffer> surface;
    bool presented = false;
    // The shared_ptr copy keeps the buffer alive after the record's lock is released and while the
    // module paints.
    updateWindow(window, [&](WindowRecord& record) {
        surface = record.surface;
        presented = record.presented && record.surfaceRoot;
    });
    if (session_ == nullptr || api_->version < 2 || !surface || !presented) {
        return false;
    }
    {
        // The surface's lock is held only while the module writes pixels. damage is sent after it
        // is released, covering the whole surface.
        std::lock_guard pixels(surface->lock());
        missingGlyphs_ += api_->paintControls(session_, surface->pixels(), surface->width(),
                                              surface->height(), surface->stride(), looks,
                                              static_cast<uint32_t>(count), language, points);
    }
    api_->damage(session_, keyOf(window), 0, 0, surface->width(), surface->height());
    return true;
}

// unloaded_ is set before the module goes so that nothing reconnects. api_ is cleared so no
// pointer into the unloaded table remains.
void ScreenPresenter::unload() {
    std::lock_guard lock(mutex_);
    closeLocked();
    unloaded_ = true;
    api_ = nullptr;
    unloadDisplayModule();
}

// Called on the presenter thread. It converts (x, y, width, height) to a RECT and turns
// copyWindowSurface's bool into the 1 or 0 the interface expects.
int32_t ScreenPresenter::copySurface(void* /*context*/, TavrinPresentedWindow window, int32_t x,
                                     int32_t y, int32_t width, int32_t height, uint8_t* pixels,
                                     uint32_t stride) {
    return copyWindowSurface(windowOf(window), RECT{x, y, x + width, y + height}, pixels, stride)
               ? 1
               : 0;
}

void ScreenPresenter::input(void* /*context*/, TavrinPresentedWindow window,
                            const TavrinInput* input) {
    deliverInput(windowOf(window), *input);
}

void ScreenPresenter::configured(void* /*context*/, TavrinPresentedWindow window, int32_t x,
                                 int32_t y, int32_t width, int32_t height, int32_t positionKnown) {
    placeFromDisplay(windowOf(window), x, y, width, height, positionKnown != 0);
}

// Only raises the flag. The session is closed later by leave or unload, since close may not run on
// the presenter thread.
void ScreenPresenter::lost(void* context) {
    static_cast<ScreenPresenter*>(context)->lost_ = true;
}

// The presenter's thread is joined and the module unloaded with the
// library, before the program's other libraries go.
__attribute__((destructor)) void unloadPresenter() {
    ScreenPresenter::instance().unload();
}

}  // namespace

// Each public function reaches the one process-wide presenter, which creates itself on first use.
void windowShown(HWND window) {
    ScreenPresenter::instance().show(window);
}

void windowChanged(HWND window) {
    ScreenPresenter::instance().change(window);
}

void windowLeftDisplay(HWND window) {
    ScreenPresenter::instance().leave(window);
}

void surfaceDamaged(HWND window, const RECT& rect) {
    ScreenPresenter::instance().damage(window, rect);
}

SIZE screenSize() {
    return ScreenPresenter::instance().screen();
}

Adoption adoptForeignWindow(HWND window, uint32_t foreignWindow, SIZE& size) {
    return ScreenPresenter::instance().adopt(window, foreignWindow, size);
}

uint32_t displayWindowOf(HWND window) {
    return ScreenPresenter::instance().displayWindow(window);
}

bool presenterStatistics(TavrinPresenterStats& stats) {
    return ScreenPresenter::instance().statistics(stats);
}

uint64_t missingGlyphsPainted() {
    return ScreenPresenter::instance().missingGlyphs();
}

bool dialogFontUnits(int points, SIZE& units) {
    return ScreenPresenter::instance().fontUnits(points, units);
}

bool paintWindowControls(HWND window, const TavrinControlLook* looks, size_t count,
                         const char* language, int points) {
    return ScreenPresenter::instance().paint(window, looks, count, language, points);
}

}  // namespace tavrin::platform
