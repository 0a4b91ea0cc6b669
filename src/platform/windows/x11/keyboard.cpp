/*
 * Turns X key events into the platform's virtual keys and typed characters through xkbcommon. load
 * must succeed first: until it does, meaning returns a KeyMeaning of zeros. Each call to meaning
 * writes the event's modifiers and group into the one xkb_state the Keyboard owns, so a result
 * depends only on that event and never on earlier ones. virtualKeyOf is the lookup behind it: it
 * tries the contiguous ranges first, then the table of single keys, and gives 0 for keysyms in
 * neither.
 */
#include "platform/windows/x11/keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace tavrin::x11 {

namespace {

// The core protocol's state field: eight modifier bits, then the buttons,
// then the XKB group in bits 13 and 14.
constexpr uint16_t kModifierBits = 0xFF;
// The group sits above the buttons. For state 0x2001, the group is (0x2001 >> 13) & 3 = 1, and the
// modifier byte is 0x01.
constexpr int kGroupShift = 13;
constexpr uint16_t kGroupBits = 0x3;

// Keysyms first..last map one to one onto virtual keys that start at firstKey. Lower-case and
// upper-case letters both land on 'A'..'Z'.
struct KeysymRange {
    uint32_t first;
    uint32_t last;
    uint32_t firstKey;
};

// Keys whose virtual keys run in step with their keysyms.
constexpr KeysymRange kRanges[] = {
    {XKB_KEY_a, XKB_KEY_z, 'A'},        {XKB_KEY_A, XKB_KEY_Z, 'A'},
    {XKB_KEY_0, XKB_KEY_9, '0'},        {XKB_KEY_F1, XKB_KEY_F24, 0x70},
    {XKB_KEY_KP_0, XKB_KEY_KP_9, 0x60},
};

struct KeysymKey {
    uint32_t keysym;
    uint32_t key;
};

// Several keysyms can share one virtual key: Tab and ISO_Left_Tab (Shift+Tab), both Returns, and
// the left and right Shift, Control and Alt.
constexpr KeysymKey kSingles[] = {
    {XKB_KEY_BackSpace, 0x08},    {XKB_KEY_Tab, 0x09},         {XKB_KEY_ISO_Left_Tab, 0x09},
    {XKB_KEY_Return, 0x0D},       {XKB_KEY_KP_Enter, 0x0D},    {XKB_KEY_Shift_L, 0x10},
    {XKB_KEY_Shift_R, 0x10},      {XKB_KEY_Control_L, 0x11},   {XKB_KEY_Control_R, 0x11},
    {XKB_KEY_Alt_L, 0x12},        {XKB_KEY_Alt_R, 0x12},       {XKB_KEY_Pause, 0x13},
    {XKB_KEY_Caps_Lock, 0x14},    {XKB_KEY_Escape, 0x1B},      {XKB_KEY_space, 0x20},
    {XKB_KEY_Prior, 0x21},        {XKB_KEY_Next, 0x22},        {XKB_KEY_End, 0x23},
    {XKB_KEY_Home, 0x24},         {XKB_KEY_Left, 0x25},        {XKB_KEY_Up, 0x26},
    {XKB_KEY_Right, 0x27},        {XKB_KEY_Down, 0x28},        {XKB_KEY_Print, 0x2C},
    {XKB_KEY_Insert, 0x2D},       {XKB_KEY_Delete, 0x2E},      {XKB_KEY_Super_L, 0x5B},
    {XKB_KEY_Super_R, 0x5C},      {XKB_KEY_Menu, 0x5D},        {XKB_KEY_KP_Multiply, 0x6A},
    {XKB_KEY_KP_Add, 0x6B},       {XKB_KEY_KP_Subtract, 0x6D}, {XKB_KEY_KP_Decimal, 0x6E},
    {XKB_KEY_KP_Divide, 0x6F},    {XKB_KEY_Num_Lock, 0x90},    {XKB_KEY_Scroll_Lock, 0x91},
    {XKB_KEY_semicolon, 0xBA},    {XKB_KEY_equal, 0xBB},       {XKB_KEY_comma, 0xBC},
    {XKB_KEY_minus, 0xBD},        {XKB_KEY_period, 0xBE},      {XKB_KEY_slash, 0xBF},
    {XKB_KEY_grave, 0xC0},        {XKB_KEY_bracketleft, 0xDB}, {XKB_KEY_backslash, 0xDC},
    {XKB_KEY_bracketright, 0xDD}, {XKB_KEY_apostrophe, 0xDE},
};

}  // namespace

// Linear search through both tables. For example, XKB_KEY_c gives 'A' + (c - a) = 'C', and
// XKB_KEY_KP_5 gives 0x60 + 5 = 0x65.
uint32_t virtualKeyOf(uint32_t keysym) {
    for (const KeysymRange& range : kRanges) {
        if (keysym >= range.first && keysym <= range.last) {
            return range.firstKey + (keysym - range.first);
        }
    }
    for (const KeysymKey& single : kSingles) {
        if (single.keysym == keysym) {
            return single.key;
        }
    }
    return 0;
}

// Releases the objects in the reverse of the order load created them.
Keyboard::~Keyboard() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

// The XKB extension must be set up on the connection before the device id and the keymap can be
// asked for. Members created before a failing step stay set, and the destructor releases them.
bool Keyboard::load(xcb_connection_t* connection) {
    if (xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
        return false;
    }
    // The library keeps quiet: xkbcommon logs nothing and reads no
    // environment for include paths it does not need here.
    context_ = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_ENVIRONMENT_NAMES |
                                                              XKB_CONTEXT_NO_DEFAULT_INCLUDES));
    if (context_ == nullptr) {
        return false;
    }
    xkb_context_set_log_level(context_, XKB_LOG_LEVEL_CRITICAL);
    // A log function that does nothing, so that even critical messages are dropped.
    xkb_context_set_log_fn(context_, [](xkb_context*, xkb_log_level, const char*, va_list) {});
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    // A negative id means the server named no core keyboard device.
    if (device < 0) {
        return false;
    }
    keymap_ =
        xkb_x11_keymap_new_from_device(context_, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_ == nullptr) {
        return false;
    }
    state_ = xkb_state_new(keymap_);
    return state_ != nullptr;
}

// The method is const, yet it rewrites the xkb_state that state_ points to. Calls on one Keyboard
// therefore share that object.
KeyMeaning Keyboard::meaning(xcb_keycode_t code, uint16_t state) const {
    KeyMeaning result;
    if (state_ == nullptr) {
        return result;
    }
    const xkb_layout_index_t group = (state >> kGroupShift) & kGroupBits;
    // The core state's eight modifier bits are given as depressed modifiers, and the group as the
    // locked layout. Latched state stays zero, so nothing carries over from the previous event.
    xkb_state_update_mask(state_, state & kModifierBits, 0, 0, 0, 0, group);
    // The virtual key names the key, whatever the modifiers: the first
    // level's keysym ("a" for the A key with or without Shift).
    const xkb_keysym_t* syms = nullptr;
    // Asks for level 0 of the event's group, whatever the modifiers.
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, group, 0, &syms);
    if (count > 0) {
        result.virtualKey = virtualKeyOf(syms[0]);
    }
    // Falls back to the keysym under the event's modifiers when the first level's keysym is in
    // neither table.
    if (result.virtualKey == 0) {
        result.virtualKey = virtualKeyOf(xkb_state_key_get_one_sym(state_, code));
    }
    // The character is taken with the modifiers applied, so Shift+a gives 'A'. It is 0 when the
    // key types nothing.
    result.character = xkb_state_key_get_utf32(state_, code);
    return result;
}

}  // namespace tavrin::x11
