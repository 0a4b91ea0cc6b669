// The keyboard as the server's XKB extension describes it, read through
// xkbcommon: a key event's code and modifiers give the platform's virtual
// key and the character the key types.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tavrin::x11 {

struct KeyMeaning {
    uint32_t virtualKey = 0;
    uint32_t character = 0;  // Unicode, 0 for none
};

class Keyboard {
  public:
    Keyboard() = default;
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Reads the core keyboard's keymap; false when the server has no XKB.
    bool load(xcb_connection_t* connection);

    // The meaning of the key with this code while the modifiers and the
    // group of the event's state field hold.
    KeyMeaning meaning(xcb_keycode_t code, uint16_t state) const;

  private:
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

// The platform's virtual key of an X keysym, 0 when it has none.
uint32_t virtualKeyOf(uint32_t keysym);

}  // namespace tavrin::x11
