// The module's one exported function and the table of operations behind
// it. No exception leaves the module: an operation that runs out of memory
// does nothing, or reports failure where it has a result.
#include <memory>
#include <new>

#include "platform/windows/presenter_interface.h"
#include "platform/windows/x11/presenter.h"
#include "platform/windows/x11/sigpipe_guard.h"

struct TavrinPresenterSession {
    std::unique_ptr<tavrin::x11::Presenter> presenter;
};

namespace {

using tavrin::x11::Presenter;
using tavrin::x11::XDisplay;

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
        if (host == nullptr || host->version < TAVRIN_PRESENTER_VERSION) {
            return;
        }
        auto presenter = Presenter::open(display, *host);
        if (presenter) {
            session = new TavrinPresenterSession{std::move(presenter)};
        }
    });
    return session;
}

void close(TavrinPresenterSession* session) {
    delete session;
}

void screenSize(TavrinPresenterSession* session, int32_t* width, int32_t* height) {
    session->presenter->screenSize(*width, *height);
}

void createWindow(TavrinPresenterSession* session, TavrinPresentedWindow window, uint32_t parent,
                  int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags,
                  const char* title) {
    guarded([&] {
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
    guarded([&] { adopted = session->presenter->adoptForeign(window, foreign, *width, *height); });
    return adopted ? 1 : 0;
}

uint32_t displayWindow(TavrinPresenterSession* session, TavrinPresentedWindow window) {
    return session->presenter->displayWindow(window);
}

void stats(TavrinPresenterSession* session, TavrinPresenterStats* stats) {
    *stats = session->presenter->stats();
}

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
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TavrinPresenterApi* tavrinDisplayPresenter(
    uint32_t version) {
    return version == TAVRIN_PRESENTER_VERSION ? &kApi : nullptr;
}
