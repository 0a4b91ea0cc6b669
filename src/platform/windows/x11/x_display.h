// One connection to an X server, with what every window of the presenter
// needs from it: the screen, its depth-24 visual, a graphics context, the
// atoms of the window-manager conventions and whether MIT-SHM works.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

namespace tavrin::x11 {

struct Atoms {
    xcb_atom_t wmProtocols = XCB_NONE;
    xcb_atom_t wmDeleteWindow = XCB_NONE;
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t motifWmHints = XCB_NONE;
    xcb_atom_t netWmPid = XCB_NONE;
};

class XDisplay {
  public:
    // Connects to display (null: the environment's). Null when no server
    // answers or its screen does not take the surfaces' pixels as they are:
    // depth 24, 32 bits a pixel, B, G, R in memory order.
    // A probe (forWindows false) learns the screen and nothing more.
    static std::unique_ptr<XDisplay> connect(const char* display, bool forWindows = true);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    xcb_gcontext_t graphics() const { return graphics_; }
    const Atoms& atoms() const { return atoms_; }
    int fd() const { return xcb_get_file_descriptor(connection_); }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }

    // Shared memory for pictures, and the event that says the server has
    // read one.
    bool sharedMemory() const { return sharedMemory_; }
    uint8_t shmCompletionEvent() const { return shmCompletion_; }
    // The largest request the server takes, in bytes.
    uint32_t maximumRequestBytes() const { return maximumRequestBytes_; }

    // Dots per inch that texts are made for: the desktop's Xft.dpi
    // resource, else 96.
    double textResolution() const;

  private:
    explicit XDisplay(xcb_connection_t* connection) : connection_(connection) {}
    bool findScreen(int number);
    void internAtoms();
    void probeSharedMemory();

    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    xcb_gcontext_t graphics_ = 0;
    Atoms atoms_;
    bool sharedMemory_ = false;
    uint8_t shmCompletion_ = 0;
    uint32_t maximumRequestBytes_ = 0;
};

}  // namespace tavrin::x11
