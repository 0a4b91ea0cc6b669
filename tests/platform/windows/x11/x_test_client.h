// The test's own connection to its X server: it reads back what the
// server shows, makes windows of "another toolkit", acts as a window
// manager would, and gives a person's input through the XTEST extension.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::testing {

// Holds one XCB connection and the first screen of its setup. Each method that only sends requests
// ends with sync(), so when it returns the server has acted on the request, and a test can read
// the result or wait for the event it causes.
class XTestClient {
  public:
    // On a connection error screen_ stays null and connected() is false; root() and createWindow
    // dereference screen_, so they must only be used when connected() holds.
    explicit XTestClient(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) == 0) {
            screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        }
    }
    ~XTestClient() { xcb_disconnect(connection_); }
    // The destructor disconnects, so a copy would disconnect the same connection twice.
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool connected() const { return screen_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }

    // Waits until the server has handled everything asked so far.
    void sync() {
        // GetInputFocus is a round trip, and the server handles one client's requests in order, so
        // receiving its reply means every earlier request has been handled.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // B, G, R of width x height pixels of a window from (x, y), rows top
    // first; empty when the server refuses (the window is not viewable).
    std::vector<uint8_t> pixels(xcb_window_t window, int x, int y, int width, int height) {
        // Asks for all planes (~0u) in Z pixmap format; the copy below takes 4 bytes per pixel and
        // keeps the first three of each, so a 2 x 1 read turns 8 bytes into 6.
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), ~0u),
            nullptr);
        std::vector<uint8_t> result;
        if (reply == nullptr) {
            return result;
        }
        const uint8_t* data = xcb_get_image_data(reply);
        result.resize(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            std::memcpy(&result[i * 3], data + i * 4, 3);
        }
        free(reply);
        return result;
    }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The window's place on the screen and size.
    Geometry geometry(xcb_window_t window) {
        Geometry result;
        // get_geometry gives the place relative to the parent, so the screen position comes from
        // translating the window's origin to the root; if either reply is missing, every field
        // stays 0.
        xcb_get_geometry_reply_t* size =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0), nullptr);
        if (size != nullptr && place != nullptr) {
            result = Geometry{place->dst_x, place->dst_y, size->width, size->height};
        }
        free(size);
        free(place);
        return result;
    }

    // A plain mapped window of this client, as another toolkit makes one.
    xcb_window_t createWindow(int x, int y, int width, int height, uint32_t background) {
        // The id is made on the client side, and the server fills the window with the background
        // pixel, so it shows that colour with no drawing at all; mapping and then sync() leave it
        // viewable on return.
        const xcb_window_t window = xcb_generate_id(connection_);
        const uint32_t values[] = {background};
        xcb_create_window(
            connection_, XCB_COPY_FROM_PARENT, window, root(), static_cast<int16_t>(x),
            static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(connection_, window);
        sync();
        return window;
    }
    void destroyWindow(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        sync();
    }

    // What a user does through the window manager.
    void resize(xcb_window_t window, int width, int height) {
        // XCB takes the values in the order of the mask bits, width before height, so this order
        // must match the mask.
        const uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        xcb_configure_window(connection_, window,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        sync();
    }
    void raise(xcb_window_t window) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }
    void askToClose(xcb_window_t window) {
        // The WM_PROTOCOLS message with WM_DELETE_WINDOW that a close box sends; with an empty
        // event mask, X delivers it to the client that created the window.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        sync();
    }
    std::string property(xcb_window_t window, const char* name) {
        // The length is counted in 4-byte units, so at most 4096 bytes of any type are read; a
        // missing reply gives an empty string.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, atom(name),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                   nullptr);
        std::string value;
        if (reply != nullptr) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
            free(reply);
        }
        return value;
    }

    // A person's input.
    void movePointer(int x, int y) {
        // Detail 0 makes the motion absolute, so x and y are screen coordinates on the root.
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        sync();
    }
    void button(uint8_t button, bool press) {
        xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void key(uint8_t keycode, bool press) {
        xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void focus(xcb_window_t window) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }
    // The key code that types keysym without modifiers, 0 when none does.
    uint8_t keycodeOf(uint32_t keysym) {
        // Reads the mapping for every key code from min to max; the unshifted keysym of a code is
        // at code × keysyms_per_keycode. A protocol minimum key code is at least 8, so the 0
        // returned when no code matches never names a real key.
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const uint8_t first = setup->min_keycode;
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr);
        uint8_t found = 0;
        if (map != nullptr) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int code = 0; code < count && found == 0; ++code) {
                if (syms[code * map->keysyms_per_keycode] == keysym) {
                    found = static_cast<uint8_t>(first + code);
                }
            }
            free(map);
        }
        return found;
    }

  private:
    xcb_atom_t atom(const char* name) {
        // Passing only_if_exists 0 creates the atom when it does not exist yet; a failed reply
        // gives XCB_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : XCB_NONE;
        free(reply);
        return result;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// Checks again until check() holds or the time is up; the presenter shows
// what was drawn on its own thread, a little later.
inline bool eventually(const std::function<bool()>& check,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The check runs once before any sleep, and again after the deadline has passed before false
    // is returned; with the default limit it is tried about every 5 ms for 10 s.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace tavrin::testing
