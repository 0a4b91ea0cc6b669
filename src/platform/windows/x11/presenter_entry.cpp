// The module's one exported function and the table of operations behind
// it. No exception leaves the module: an operation that runs out of memory
// does nothing, or reports failure where it has a result.
#include <memory>
#include <new>

#include "platform/windows/presenter_interface.h"
#include "platform/windows/x11/control_painter.h"
#include "platform/windows/x11/presenter.h"
#include "platform/windows/x11/sigpipe_guard.h"

// Owns both parts; deleting the session destroys the presenter and runs its stop handshake.
struct TavrinPresenterSession {
    std::unique_ptr<tavrin::x11::Presenter> presenter;
    std::unique_ptr<tavrin::x11::ControlPainter> painter;
};

namespace {

using tavrin::x11::ControlPainter;
using tavrin::x11::Presenter;
using tavrin::x11::XDisplay;

// Swallows every exception so none crosses the C boundary. Callers set their result beforehand, so
// a thrown exception leaves the failure value.
template <typename Body>
void guarded(Body body) {
    try {
        body();
    } catch (...) {
    }
}

int32_t probeScreen(const char* display, int32_t* width, int32_t* height) {
    int32_t found = 0;
    guarded([&] {
        tavrin::x11::SigpipeGuard guard;
        // The connection lives only for this scope; 1 is returned only when it opened.
        const auto connection = XDisplay::connect(display, false);
        if (connection) {
            *width = connection->screen().width_in_pixels;
            *height = connection->screen().height_in_pixels;
            found = 1;
        }
    });
    return found;
}

TavrinPresenterSession* open(const char* display, const TavrinPresenterHost* host) {
    TavrinPresenterSession* session = nullptr;
    guarded([&] {
        // The host's table has not changed since the first version.
        if (host == nullptr || host->version < 1) {
            return;
        }
        auto presenter = Presenter::open(display, *host);
        if (presenter) {
            // The painter takes the presenter's text resolution, read when the connection opened.
            auto painter = std::make_unique<ControlPainter>(presenter->textResolution());
            session = new TavrinPresenterSession{std::move(presenter), std::move(painter)};
        }
    });
    return session;
}

void close(TavrinPresenterSession* session) {
    // Deleting null does nothing, so closing a failed open is harmless.
    delete session;
}

void screenSize(TavrinPresenterSession* session, int32_t* width, int32_t* height) {
    // Not guarded and not checked; session must be a live session.
    session->presenter->screenSize(*width, *height);
}

void createWindow(TavrinPresenterSession* session, TavrinPresentedWindow window, uint32_t parent,
                  int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags,
                  const char* title) {
    guarded([&] {
        // A null title becomes an empty string.
        session->presenter->createWindow(window, parent, x, y, width, height, flags,
                                         title != nullptr ? title : "");
    });
}

void configure(TavrinPresenterSession* session, TavrinPresentedWindow window, int32_t x, int32_t y,
               int32_t width, int32_t height) {
    guarded([&] { session->presenter->configure(window, x, y, width, height); });
}

void setVisible(TavrinPresenterSession* session, TavrinPresentedWindow window, int32_t visible) {
    guarded([&] { session->presenter->setVisible(window, visible != 0); });
}

void setTitle(TavrinPresenterSession* session, TavrinPresentedWindow window, const char* title) {
    guarded([&] { session->presenter->setTitle(window, title != nullptr ? title : ""); });
}

void destroyWindow(TavrinPresenterSession* session, TavrinPresentedWindow window) {
    guarded([&] { session->presenter->destroyWindow(window); });
}

void damage(TavrinPresenterSession* session, TavrinPresentedWindow window, int32_t x, int32_t y,
            int32_t width, int32_t height) {
    guarded([&] {
        session->presenter->damage(window, tavrin::x11::PixelRect{x, y, width, height});
    });
}

int32_t adoptForeign(TavrinPresenterSession* session, TavrinPresentedWindow window,
                     uint32_t foreign, int32_t* width, int32_t* height) {
    bool adopted = false;
    // adopted stays false when the call throws, so the caller sees 0.
    guarded([&] { adopted = session->presenter->adoptForeign(window, foreign, *width, *height); });
    return adopted ? 1 : 0;
}

uint32_t displayWindow(TavrinPresenterSession* session, TavrinPresentedWindow window) {
    return session->presenter->displayWindow(window);
}

void stats(TavrinPresenterSession* session, TavrinPresenterStats* stats) {
    *stats = session->presenter->stats();
}

int32_t fontUnits(const char* display, int32_t points, int32_t* averageWidth, int32_t* lineHeight) {
    bool found = false;
    guarded([&] {
        double resolution = 0;
        {
            tavrin::x11::SigpipeGuard guard;
            // Connects only to read the text resolution. The connection closes before measuring,
            // and without a connection the function returns 0.
            const auto connection = XDisplay::connect(display, false);
            if (!connection) {
                return;
            }
            resolution = connection->textResolution();
        }
        ControlPainter painter(resolution);
        found = painter.fontUnits(points, *averageWidth, *lineHeight);
    });
    return found ? 1 : 0;
}

uint32_t paintControls(TavrinPresenterSession* session, uint8_t* pixels, int32_t width,
                       int32_t height, uint32_t stride, const TavrinControlLook* looks,
                       uint32_t count, const char* language, int32_t points) {
    // 0 is returned when painting throws.
    uint32_t missing = 0;
    guarded([&] {
        missing =
            session->painter->paint(pixels, width, height, stride, looks, count, language, points);
    });
    return missing;
}

// Positional initializer: the entries must follow the order of TavrinPresenterApi's fields.
constexpr TavrinPresenterApi kApi = {
    TAVRIN_PRESENTER_VERSION,
    probeScreen,
    open,
    close,
    screenSize,
    createWindow,
    configure,
    setVisible,
    setTitle,
    destroyWindow,
    damage,
    adoptForeign,
    displayWindow,
    stats,
    fontUnits,
    paintControls,
};

}  // namespace

// Every version from 1 to the current one gets the same table, since each table extends the one
// before it; any other version gets null.
extern "C" __attribute__((visibility("default"))) const TavrinPresenterApi* tavrinDisplayPresenter(
    uint32_t version) {
    // Each version's table begins with the earlier one's.
    return version >= 1 && version <= TAVRIN_PRESENTER_VERSION ? &kApi : nullptr;
}
