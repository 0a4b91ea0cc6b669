/*
 * Opens a connection to an X server through xcb, picks the requested screen and accepts it only
 * when its root visual takes 32-bit pixels with blue in the lowest byte. For windows it then
 * interns the window-manager atoms, makes one graphics context on the root, records the largest
 * request and tests MIT-SHM with a throwaway segment. connect is the only way to build an
 * XDisplay, and any failure returns null, so the destructor's disconnect runs at once.
 * textResolution can be called on a probe too, as it needs only the connection and the root.
 */
#include "platform/windows/x11/x_display.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tavrin::x11 {

namespace {

// With LSB-first byte order and these masks, a pixel 0x00RRGGBB lies in memory as B, G, R, then an
// unused byte.
constexpr uint8_t kDepth = 24;
constexpr uint32_t kRedMask = 0xFF0000;
constexpr uint32_t kGreenMask = 0x00FF00;
constexpr uint32_t kBlueMask = 0x0000FF;
constexpr double kDefaultResolution = 96.0;
// The resource database lives in one property of the root window.
constexpr uint32_t kResourceBytes = 1 << 20;

bool hasSurfaceFormat(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (screen->root_depth != kDepth || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    bool thirtyTwoBits = false;
    // The last depth-24 pixmap format listed decides whether pixels take 32 bits.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == kDepth) {
            thirtyTwoBits = formats.data->bits_per_pixel == 32;
        }
    }
    if (!thirtyTwoBits) {
        return false;
    }
    // The root visual is looked for only among depth-24 visuals; not finding it there refuses the
    // screen.
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem != 0;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != kDepth) {
            continue;
        }
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t& visual = *visuals.data;
            if (visual.visual_id == screen->root_visual) {
                return visual._class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       visual.red_mask == kRedMask && visual.green_mask == kGreenMask &&
                       visual.blue_mask == kBlueMask;
            }
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<XDisplay> XDisplay::connect(const char* display, bool forWindows) {
    int screenNumber = 0;
    // xcb_connect returns a connection object even when it fails, so broken() is the test rather
    // than a null check.
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    std::unique_ptr<XDisplay> result(new XDisplay(connection));
    if (result->broken()) {
        return nullptr;
    }
    // A program the application starts must not inherit the connection.
    const int fd = result->fd();
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (!result->findScreen(screenNumber)) {
        return nullptr;
    }
    // A probe stops here, with no atoms, graphics context or MIT-SHM test.
    if (!forWindows) {
        return result;
    }
    result->internAtoms();
    result->graphics_ = xcb_generate_id(connection);
    const uint32_t noExposures = 0;
    // Graphics exposures off keeps copies made with this context from producing GraphicsExpose and
    // NoExpose events.
    xcb_create_gc(connection, result->graphics_, result->root(), XCB_GC_GRAPHICS_EXPOSURES,
                  &noExposures);
    // The server gives the length in 4-byte units, so 65535 units become 262140 bytes.
    result->maximumRequestBytes_ = xcb_get_maximum_request_length(connection) * 4;
    result->probeSharedMemory();
    // Checked again because the requests sent since the last check may have broken the connection.
    if (result->broken()) {
        return nullptr;
    }
    return result;
}

XDisplay::~XDisplay() {
    xcb_disconnect(connection_);
}

bool XDisplay::findScreen(int number) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    auto screens = xcb_setup_roots_iterator(setup);
    // For number 1 on a one-screen server, one step leaves rem at 0 and the screen is refused.
    for (int i = 0; i < number && screens.rem != 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    screen_ = screens.data;
    return hasSurfaceFormat(setup, screen_);
}

void XDisplay::internAtoms() {
    struct Wanted {
        const char* name;
        xcb_atom_t* atom;
    };
    const Wanted wanted[] = {
        {"WM_PROTOCOLS", &atoms_.wmProtocols},     {"WM_DELETE_WINDOW", &atoms_.wmDeleteWindow},
        {"_NET_WM_NAME", &atoms_.netWmName},       {"UTF8_STRING", &atoms_.utf8String},
        {"_MOTIF_WM_HINTS", &atoms_.motifWmHints}, {"_NET_WM_PID", &atoms_.netWmPid},
    };
    xcb_intern_atom_cookie_t cookies[std::size(wanted)];
    // All six requests go out before any reply is read, so the round trips overlap; only_if_exists
    // 0 creates missing atoms.
    for (size_t i = 0; i < std::size(wanted); ++i) {
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(wanted[i].name)),
                                     wanted[i].name);
    }
    for (size_t i = 0; i < std::size(wanted); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookies[i], nullptr);
        // A failed reply leaves that atom at XCB_NONE.
        if (reply != nullptr) {
            *wanted[i].atom = reply->atom;
            free(reply);
        }
    }
}

// A server may list MIT-SHM and still refuse our segments (a forwarded
// connection, another IPC namespace): one small segment is tried.
void XDisplay::probeSharedMemory() {
    // Only the exact value "off" turns the test off; any other value leaves it on.
    if (std::getenv("TAVRIN_DISPLAY_SHM") != nullptr &&
        std::strcmp(std::getenv("TAVRIN_DISPLAY_SHM"), "off") == 0) {
        return;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (extension == nullptr || extension->present == 0) {
        return;
    }
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr);
    if (version == nullptr) {
        return;
    }
    free(version);
    // A 4096-byte private segment with owner-only access, never attached in this process.
    const int id = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    if (id < 0) {
        return;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, id, 1));
    // Marked for removal once the attach has been answered, so the segment goes away when the
    // server detaches it.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        free(error);
        return;
    }
    xcb_shm_detach(connection_, segment);
    sharedMemory_ = true;
    // The completion event's code is the extension's first event plus its offset.
    shmCompletion_ = static_cast<uint8_t>(extension->first_event + XCB_SHM_COMPLETION);
}

double XDisplay::textResolution() const {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, root(), XCB_ATOM_RESOURCE_MANAGER,
                                                XCB_ATOM_STRING, 0, kResourceBytes / 4),
                               nullptr);
    if (reply == nullptr) {
        return kDefaultResolution;
    }
    const std::string resources(static_cast<const char*>(xcb_get_property_value(reply)),
                                static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    // One "name:\tvalue" a line.
    static constexpr char kName[] = "Xft.dpi:";
    for (size_t at = resources.find(kName); at != std::string::npos;
         at = resources.find(kName, at + 1)) {
        // A match counts only at the start of a line, so "MyXft.dpi:" is skipped.
        if (at != 0 && resources[at - 1] != '\n') {
            continue;
        }
        // strtod skips the tab, so "Xft.dpi:\t120" gives 120; unreadable text gives 0, which the
        // range refuses, and the search goes on to later lines.
        const double value = std::strtod(resources.c_str() + at + sizeof kName - 1, nullptr);
        if (value >= 24.0 && value <= 960.0) {
            return value;
        }
    }
    return kDefaultResolution;
}

}  // namespace tavrin::x11
