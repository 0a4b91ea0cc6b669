/*
 * Runs one background thread that owns the X connection's event loop and the library's windows.
 * Public requests from other threads record ids and damage under the mutex or queue closures, then
 * bump an eventfd. Each pass of the thread drains the eventfd, runs the queued commands, hands
 * damage to windows, turns server events into host input, pushes surfaces and flushes. ids_,
 * damage_ and commands_ are shared under the mutex; windows_ is touched only on the thread. The
 * destructor sets stopping_, wakes the thread and waits two seconds before shutting the socket, so
 * the join cannot hang.
 */
#include "platform/windows/x11/presenter.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "platform/windows/x11/sigpipe_guard.h"

namespace tavrin::x11 {

namespace {

// How long close() lets the thread finish on its own before it cuts the
// connection under a server that has stopped reading.
constexpr auto kStopGrace = std::chrono::seconds(2);

// X protocol focus modes and details that are not a change of focus.
constexpr uint8_t kNotifyGrab = 1;
constexpr uint8_t kNotifyUngrab = 2;
constexpr uint8_t kNotifyPointer = 5;

// xcb hands out events as malloc'd buffers that the caller must free, so the owning pointer calls
// free rather than delete.
struct EventDeleter {
    void operator()(void* event) const { free(event); }
};
using EventPointer = std::unique_ptr<xcb_generic_event_t, EventDeleter>;

// Blocks SIGPIPE for the calling thread only, so a write to a closed socket fails with an error
// instead of ending the process; run calls it before any traffic.
void blockSigpipeForThisThread() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// CPU time of the calling thread in nanoseconds; for example 1 s and 250 ns gives 1000000250. A
// failed clock_gettime leaves the zeroed timespec, which gives 0.
uint64_t threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// Buttons and modifiers of a core event's state field.
uint32_t heldOf(uint16_t state) {
    uint32_t held = 0;
    held |= (state & XCB_MOD_MASK_SHIFT) != 0 ? TAVRIN_HELD_SHIFT : 0;
    held |= (state & XCB_MOD_MASK_CONTROL) != 0 ? TAVRIN_HELD_CONTROL : 0;
    // Mod1 is reported as Alt.
    held |= (state & XCB_MOD_MASK_1) != 0 ? TAVRIN_HELD_ALT : 0;
    held |= (state & XCB_BUTTON_MASK_1) != 0 ? TAVRIN_HELD_LEFT : 0;
    held |= (state & XCB_BUTTON_MASK_2) != 0 ? TAVRIN_HELD_MIDDLE : 0;
    held |= (state & XCB_BUTTON_MASK_3) != 0 ? TAVRIN_HELD_RIGHT : 0;
    return held;
}

// Any button other than the three named ones yields 0, so handleButton's OR and AND-NOT then leave
// held unchanged.
uint32_t heldOfButton(uint32_t button) {
    switch (button) {
        case TAVRIN_BUTTON_LEFT:
            return TAVRIN_HELD_LEFT;
        case TAVRIN_BUTTON_MIDDLE:
            return TAVRIN_HELD_MIDDLE;
        case TAVRIN_BUTTON_RIGHT:
            return TAVRIN_HELD_RIGHT;
        default:
            return 0;
    }
}

// Fills the fields shared by pointer and key input: window-relative and root coordinates, held
// bits from the state field and the server timestamp. handleButton passes kind 0 and sets the kind
// itself.
TavrinInput pointerInput(uint32_t kind, int16_t x, int16_t y, int16_t rootX, int16_t rootY,
                         uint16_t state, xcb_timestamp_t time) {
    TavrinInput input{};
    input.kind = kind;
    input.x = x;
    input.y = y;
    input.screenX = rootX;
    input.screenY = rootY;
    input.held = heldOf(state);
    input.time = time;
    return input;
}

}  // namespace

std::unique_ptr<Presenter> Presenter::open(const char* display, const TavrinPresenterHost& host) {
    SigpipeGuard guard;
    auto connection = XDisplay::connect(display);
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<Presenter> presenter(new Presenter(std::move(connection), host));
    // Keyboard and text resolution are read before start, so the thread is not yet running while
    // they are filled.
    presenter->keyboard_.load(presenter->display_->connection());
    presenter->textResolution_ = presenter->display_->textResolution();
    // On failure the dropped presenter's destructor skips the join, because thread_ is not
    // joinable, and closes wakeFd_ if it was opened.
    if (presenter->display_->broken() || !presenter->start()) {
        return nullptr;
    }
    return presenter;
}

Presenter::Presenter(std::unique_ptr<XDisplay> display, const TavrinPresenterHost& host)
    : display_(std::move(display)), host_(host) {}

bool Presenter::start() {
    // wake increments this counter and run reads it back to zero on each pass. Nonblocking, so a
    // read with no pending wake returns at once instead of stalling the loop.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        return false;
    }
    try {
        // std::thread throws system_error when no thread can be created; open then returns null.
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Stop handshake: stopping_ is set under the mutex and the thread is woken. The wait then lasts
// until run sets finished_ or two seconds pass.
Presenter::~Presenter() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        std::unique_lock lock(mutex_);
        if (!ended_.wait_for(lock, kStopGrace, [this] { return finished_; })) {
            // The server stopped reading and the thread waits in a write:
            // cut the connection under it.
            shutdown(display_->fd(), SHUT_RDWR);
        }
        lock.unlock();
        // The lock is released before the join because run must take the mutex to set finished_.
        thread_.join();
    }
    // Closed only after the join, so run never reads a closed descriptor.
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void Presenter::screenSize(int32_t& width, int32_t& height) const {
    width = display_->screen().width_in_pixels;
    height = display_->screen().height_in_pixels;
}

// ---- Requests of other threads ------------------------------------------

void Presenter::queue(Command command) {
    {
        std::lock_guard lock(mutex_);
        // The wake comes after the unlock. run swaps out the whole deque, so commands run in the
        // order they were queued.
        commands_.push_back(std::move(command));
    }
    wake();
}

void Presenter::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void Presenter::createWindow(TavrinPresentedWindow window, uint32_t parent, int32_t x, int32_t y,
                             int32_t width, int32_t height, uint32_t flags, std::string title) {
    // The id is known at once; the window is made on the presenter thread.
    xcb_window_t id = 0;
    {
        SigpipeGuard guard;
        id = xcb_generate_id(display_->connection());
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded at once, so displayWindow answers before the queued creation has run.
        ids_[window] = id;
    }
    queue([=, this, title = std::move(title)] {
        auto created = std::make_unique<PresentedWindow>(*display_, window);
        created->create(id, parent, x, y, width, height, flags, title);
        // A window already stored under the same key is replaced and destroyed.
        windows_[window] = std::move(created);
    });
}

void Presenter::configure(TavrinPresentedWindow window, int32_t x, int32_t y, int32_t width,
                          int32_t height) {
    queue([=, this] {
        // byKey yields null for a key never created or already destroyed, so commands for it do
        // nothing.
        if (PresentedWindow* presented = byKey(window)) {
            presented->configure(x, y, width, height);
        }
    });
}

void Presenter::setVisible(TavrinPresentedWindow window, bool visible) {
    queue([=, this] {
        if (PresentedWindow* presented = byKey(window)) {
            presented->setVisible(visible);
        }
    });
}

void Presenter::setTitle(TavrinPresentedWindow window, std::string title) {
    queue([=, this, title = std::move(title)] {
        if (PresentedWindow* presented = byKey(window)) {
            presented->setTitle(title);
        }
    });
}

void Presenter::destroyWindow(TavrinPresentedWindow window) {
    {
        std::lock_guard lock(mutex_);
        // The id and pending damage go at once, so displayWindow returns 0 and takeDamage skips
        // the key. The window object itself is destroyed on the thread.
        ids_.erase(window);
        damage_.erase(window);
    }
    queue([=, this] { windows_.erase(window); });
}

void Presenter::damage(TavrinPresentedWindow window, const PixelRect& rect) {
    {
        std::lock_guard lock(mutex_);
        // Rectangles unite until the next pass takes them; damages_ counts calls, not rectangles.
        damage_[window].unite(rect);
    }
    damages_.fetch_add(1, std::memory_order_relaxed);
    wake();
}

bool Presenter::adoptForeign(TavrinPresentedWindow window, uint32_t foreign, int32_t& width,
                             int32_t& height) {
    {
        SigpipeGuard guard;
        xcb_connection_t* connection = display_->connection();
        // A blocking round trip on the calling thread; a null reply, for example for a window that
        // no longer exists, makes the call fail before anything is recorded.
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, foreign), nullptr);
        if (geometry == nullptr) {
            return false;
        }
        width = geometry->width;
        height = geometry->height;
        // The geometry reply is a malloc'd buffer the caller frees.
        free(geometry);
    }
    {
        std::lock_guard lock(mutex_);
        ids_[window] = foreign;
    }
    // width and height are captured by value after being filled, so the adopted window starts at
    // the server's size.
    queue([=, this] {
        auto adopted = std::make_unique<PresentedWindow>(*display_, window);
        adopted->adopt(foreign, width, height);
        windows_[window] = std::move(adopted);
    });
    return true;
}

uint32_t Presenter::displayWindow(TavrinPresentedWindow window) const {
    std::lock_guard lock(mutex_);
    const auto it = ids_.find(window);
    // 0 means no window is recorded under this key.
    return it == ids_.end() ? 0 : it->second;
}

// imagesPut and imagesComplete are copied from counters_ once per pass, so they can trail the
// thread by one pass.
TavrinPresenterStats Presenter::stats() const {
    TavrinPresenterStats stats{};
    stats.damages = damages_.load();
    stats.imagesPut = imagesPut_.load();
    stats.imagesComplete = imagesComplete_.load();
    stats.cpuNanoseconds = cpuNanoseconds_.load();
    stats.sharedMemory = display_->sharedMemory() ? 1 : 0;
    return stats;
}

// ---- The presenter thread -------------------------------------------------

void Presenter::run() {
    blockSigpipeForThisThread();
    const uint64_t cpuAtStart = threadCpuNanoseconds();
    xcb_connection_t* connection = display_->connection();
    // Slot 0 wakes on server data, slot 1 on requests from other threads.
    pollfd fds[2] = {{display_->fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    bool lost = false;
    try {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    break;
                }
            }
            uint64_t wakes = 0;
            // Resets the wake counter. A failed read only means no wake was pending.
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakes, sizeof wakes);
            // Commands run first, so a window created this pass exists before its damage and
            // events arrive. Damage is taken before the push, so it is painted in the same pass.
            runCommands();
            takeDamage();
            handleEvents();
            pushAll();
            xcb_flush(connection);
            imagesPut_.store(counters_.imagesPut);
            imagesComplete_.store(counters_.imagesComplete);
            if (display_->broken()) {
                lost = true;
                break;
            }
            // Events read while flushing wait in the connection's queue, where
            // poll does not see them.
            if (EventPointer queued{xcb_poll_for_queued_event(connection)}) {
                handleEvent(*queued);
                // The continue skips the poll and runs a full pass again, so queued events are
                // never left waiting behind a sleeping poll.
                continue;
            }
            cpuNanoseconds_.store(threadCpuNanoseconds() - cpuAtStart);
            // Waits with no timeout for server data or a wake.
            poll(fds, 2, -1);
        }
        // Only an orderly stop flushes the windows' teardown; after a loss, nothing more is sent.
        if (!lost) {
            shutDown();
        }
    } catch (...) {
        // Out of memory on this thread: show nothing more.
        lost = true;
    }
    // Windows are destroyed on every path before finished_ is set, so the destructor never sees
    // them alive after the join.
    windows_.clear();
    if (lost) {
        host_.lost(host_.context);
    }
    std::lock_guard lock(mutex_);
    // Set under the mutex so the destructor's wait predicate cannot miss it.
    finished_ = true;
    ended_.notify_all();
}

void Presenter::runCommands() {
    std::deque<Command> commands;
    {
        std::lock_guard lock(mutex_);
        // Swapping out the deque keeps the mutex free while commands run. Commands queued
        // meanwhile wait for the next pass, whose wake is already pending.
        commands.swap(commands_);
    }
    for (Command& command : commands) {
        command();
    }
}

void Presenter::takeDamage() {
    std::unordered_map<TavrinPresentedWindow, PixelRect> damage;
    {
        std::lock_guard lock(mutex_);
        damage.swap(damage_);
    }
    // Damage for a key with no window is dropped.
    for (const auto& [key, rect] : damage) {
        if (PresentedWindow* window = byKey(key)) {
            window->damage(rect);
        }
    }
}

bool Presenter::handleEvents() {
    while (EventPointer event{xcb_poll_for_event(display_->connection())}) {
        handleEvent(*event);
    }
    // run does not use this result; it checks broken() itself after the flush.
    return !display_->broken();
}

void Presenter::pushAll() {
    for (auto& [key, window] : windows_) {
        window->push(host_, counters_);
    }
}

void Presenter::shutDown() {
    windows_.clear();
    // Destroying the windows issues their teardown requests; the flush sends them before the
    // connection goes.
    xcb_flush(display_->connection());
}

void Presenter::handleEvent(const xcb_generic_event_t& event) {
    // The high bit marks events sent by another client, so masking it handles them like real ones.
    const uint8_t type = event.response_type & 0x7F;
    switch (type) {
        case 0: {
            // An error: a picture the server refused is no longer in flight.
            for (auto& [key, window] : windows_) {
                // A window awaiting the failed request's sequence number is counted as completed
                // and stops waiting.
                if (window->awaits(event.sequence)) {
                    window->completed(counters_);
                }
            }
            return;
        }
        case XCB_EXPOSE: {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            if (PresentedWindow* window = byId(expose.window)) {
                // An exposed area becomes damage, so the next push repaints it.
                window->damage(PixelRect{expose.x, expose.y, expose.width, expose.height});
            }
            return;
        }
        case XCB_CONFIGURE_NOTIFY:
            handleConfigure(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
            return;
        case XCB_REPARENT_NOTIFY: {
            const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            if (PresentedWindow* window = byId(reparent.window)) {
                window->reparented(reparent.parent);
            }
            return;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            PresentedWindow* window = byId(message.window);
            // Only a 32-bit WM_PROTOCOLS message naming WM_DELETE_WINDOW becomes a close input;
            // other client messages are ignored.
            if (window != nullptr && message.format == 32 &&
                message.type == display_->atoms().wmProtocols &&
                message.data.data32[0] == display_->atoms().wmDeleteWindow) {
                TavrinInput input{};
                input.kind = TAVRIN_INPUT_CLOSE;
                report(*window, input);
            }
            return;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            handleButton(reinterpret_cast<const xcb_button_press_event_t&>(event),
                         type == XCB_BUTTON_PRESS);
            return;
        case XCB_MOTION_NOTIFY: {
            const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            if (PresentedWindow* window = byId(motion.event)) {
                report(*window,
                       pointerInput(TAVRIN_INPUT_POINTER_MOVE, motion.event_x, motion.event_y,
                                    motion.root_x, motion.root_y, motion.state, motion.time));
            }
            return;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            handleKey(reinterpret_cast<const xcb_key_press_event_t&>(event), type == XCB_KEY_PRESS);
            return;
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
            PresentedWindow* window = byId(focus.event);
            if (window == nullptr || focus.mode == kNotifyGrab || focus.mode == kNotifyUngrab ||
                focus.detail == kNotifyPointer) {
                return;
            }
            TavrinInput input{};
            input.kind = type == XCB_FOCUS_IN ? TAVRIN_INPUT_FOCUS_IN : TAVRIN_INPUT_FOCUS_OUT;
            report(*window, input);
            return;
        }
        default:
            break;
    }
    // The completion event's code is assigned at run time from the extension's base, so it cannot
    // be a case label and is checked after the switch.
    if (display_->sharedMemory() && type == display_->shmCompletionEvent()) {
        const auto& done = reinterpret_cast<const xcb_shm_completion_event_t&>(event);
        if (PresentedWindow* window = byId(done.drawable)) {
            window->completed(counters_);
        }
    }
}

void Presenter::handleConfigure(const xcb_configure_notify_event_t& event) {
    PresentedWindow* window = byId(event.window);
    bool positionKnown = false;
    // configured decides whether the host hears of the change and says through positionKnown
    // whether x and y are trustworthy.
    if (window != nullptr && window->configured(event, positionKnown)) {
        host_.configured(host_.context, window->key(), window->x(), window->y(), window->width(),
                         window->height(), positionKnown ? 1 : 0);
    }
}

void Presenter::handleButton(const xcb_button_press_event_t& event, bool pressed) {
    PresentedWindow* window = byId(event.event);
    if (window == nullptr) {
        return;
    }
    TavrinInput input = pointerInput(0, event.event_x, event.event_y, event.root_x, event.root_y,
                                     event.state, event.time);
    // Buttons 4 to 7 are the wheels' notches, pressed and at once released.
    constexpr int kWheelNotch = 120;
    switch (event.detail) {
        case 1:
        case 2:
        case 3: {
            static constexpr uint32_t kButtons[] = {TAVRIN_BUTTON_LEFT, TAVRIN_BUTTON_MIDDLE,
                                                    TAVRIN_BUTTON_RIGHT};
            // Details 1 to 3 index entries 0 to 2.
            input.button = kButtons[event.detail - 1];
            input.kind = pressed ? TAVRIN_INPUT_BUTTON_DOWN : TAVRIN_INPUT_BUTTON_UP;
            // The state field tells what was held before this event.
            if (pressed) {
                // For example, a left press with an empty state reports held LEFT; a left release
                // whose state has Button1 reports it cleared.
                input.held |= heldOfButton(input.button);
            } else {
                input.held &= ~heldOfButton(input.button);
            }
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7:
            // Each notch arrives as a press and a release, so only the press is reported, giving
            // one wheel input per notch.
            if (!pressed) {
                return;
            }
            input.kind = TAVRIN_INPUT_WHEEL;
            input.horizontal = event.detail >= 6 ? 1 : 0;
            // Details 4 and 7 give +120; details 5 and 6 give -120.
            input.wheelDelta =
                (event.detail == 4 || event.detail == 7) ? kWheelNotch : -kWheelNotch;
            break;
        default:
            return;
    }
    report(*window, input);
}

void Presenter::handleKey(const xcb_key_press_event_t& event, bool pressed) {
    PresentedWindow* window = byId(event.event);
    if (window == nullptr) {
        return;
    }
    const KeyMeaning meaning = keyboard_.meaning(event.detail, event.state);
    // Keys the keyboard gives neither a virtual key nor a character for are not reported.
    if (meaning.virtualKey == 0 && meaning.character == 0) {
        return;
    }
    TavrinInput input =
        pointerInput(pressed ? TAVRIN_INPUT_KEY_DOWN : TAVRIN_INPUT_KEY_UP, event.event_x,
                     event.event_y, event.root_x, event.root_y, event.state, event.time);
    input.virtualKey = meaning.virtualKey;
    input.scanCode = event.detail;
    // Key releases carry no character.
    input.character = pressed ? meaning.character : 0;
    report(*window, input);
}

void Presenter::report(const PresentedWindow& window, TavrinInput input) {
    // Adopted foreign windows never send input to the host.
    if (!window.foreign()) {
        host_.input(host_.context, window.key(), &input);
    }
}

PresentedWindow* Presenter::byKey(TavrinPresentedWindow key) {
    const auto it = windows_.find(key);
    return it == windows_.end() ? nullptr : it->second.get();
}

PresentedWindow* Presenter::byId(xcb_window_t id) {
    // A linear scan over all windows for each event.
    for (auto& [key, window] : windows_) {
        if (window->id() == id) {
            return window.get();
        }
    }
    return nullptr;
}

}  // namespace tavrin::x11
