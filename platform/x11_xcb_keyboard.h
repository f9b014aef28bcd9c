// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <xcb/xcb.h>

namespace platform {

// The first key code that produces `keysym` in the server's keyboard map; 0
// when no key does or the map cannot be read.
xcb_keycode_t keycodeOfKeysym(xcb_connection_t* connection, std::uint32_t keysym);

// Whether `key` is held right now, whichever client has the keyboard.
bool keyHeld(xcb_connection_t* connection, xcb_keycode_t key);

} // namespace platform
