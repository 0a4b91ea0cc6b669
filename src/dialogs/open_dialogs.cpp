/*
 * Keeps one slot per dialog kind in a process-wide table guarded by a mutex. Constructing an
 * OpenDialog claims its kind's slot for the host when the slot is free, setTarget records the
 * window that live updates go to, and the destructor empties the slot only if this instance
 * claimed it. liveUpdateTarget, read from the capture thread, returns the window only while the
 * slot belongs to the asking host.
 */
#include "dialogs/open_dialogs.h"

#include <array>
#include <mutex>

namespace tavrin::dialogs {

namespace {

struct Place {
    const DialogHost* host = nullptr;
    HWND target = nullptr;
};

// The capture thread reads these while the application thread opens and
// closes dialogs; nothing is sent while the lock is held.
struct Places {
    std::mutex mutex;
    std::array<Place, 3> places;
};

Places& places() {
    static Places* instance = new Places;  // used until exit
    return *instance;
}

}  // namespace

OpenDialog::OpenDialog(DialogKind kind, const DialogHost& host) : kind_(kind) {
    std::lock_guard lock(places().mutex);
    Place& place = places().places[static_cast<size_t>(kind)];
    // A second dialog of the same kind, from any host, leaves claimed_ false, so mayOpen refuses
    // it and its destructor leaves the first dialog's slot alone.
    if (place.host == nullptr) {
        place = Place{&host, nullptr};
        claimed_ = true;
    }
}

bool mayOpen(const OpenDialog& open, DialogHost& host) {
    if (!host.hasDevice() || !open.claimed()) {
        host.push(TAVRIN_ERR_NOT_READY);
        return false;
    }
    return true;
}

OpenDialog::~OpenDialog() {
    if (claimed_) {
        std::lock_guard lock(places().mutex);
        places().places[static_cast<size_t>(kind_)] = Place{};
    }
}

void OpenDialog::setTarget(HWND window) {
    if (claimed_) {
        std::lock_guard lock(places().mutex);
        places().places[static_cast<size_t>(kind_)].target = window;
    }
}

HWND liveUpdateTarget(DialogKind kind, const DialogHost& host) {
    std::lock_guard lock(places().mutex);
    const Place& place = places().places[static_cast<size_t>(kind)];
    return place.host == &host ? place.target : nullptr;
}

}  // namespace tavrin::dialogs
