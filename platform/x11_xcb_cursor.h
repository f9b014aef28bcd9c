// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <xcb/xcb.h>

namespace platform {

// Shapes of the standard cursor font.
constexpr std::uint16_t kCursorHand2 = 60;
constexpr std::uint16_t kCursorCircle = 24;

// A black-on-white cursor from the standard cursor font; XCB_CURSOR_NONE when
// it cannot be made. The caller frees it with xcb_free_cursor.
xcb_cursor_t createFontCursor(xcb_connection_t* connection, std::uint16_t shape);

} // namespace platform
