// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xcb_keyboard.h"
#include <cstdlib>

namespace platform {

xcb_keycode_t keycodeOfKeysym(xcb_connection_t* connection, std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    // The number of key codes in the server's range, for example 248 for a minimum of 8 and a
    // maximum of 255; the mapping is asked for all of them at once.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, static_cast<std::uint8_t>(count)), nullptr);
    if (reply == nullptr)
        return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKey = reply->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
    xcb_keycode_t found = 0;
    // A map with zero keysyms per key is treated as having none, which also keeps the division
    // below from being by zero.
    for (int i = 0; i < total && perKey > 0; ++i) {
        if (symbols[i] == keysym) {
            // The keysyms are laid out perKey to a key code, so with 4 per key index 37 belongs to
            // key code first + 9; the scan from the start yields the lowest matching key code.
            found = static_cast<xcb_keycode_t>(first + i / perKey);
            break;
        }
    }
    std::free(reply);
    return found;
}

bool keyHeld(xcb_connection_t* connection, xcb_keycode_t key)
{
    // 0 is keycodeOfKeysym's 'none found', so such a key never counts as held.
    if (key == 0)
        return false;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (reply == nullptr)
        return false;
    // The keymap holds one bit per key code, eight to a byte: key code 9 is bit 1 of byte 1.
    const bool held = (reply->keys[key / 8] & (1u << (key % 8))) != 0;
    std::free(reply);
    return held;
}

} // namespace platform
