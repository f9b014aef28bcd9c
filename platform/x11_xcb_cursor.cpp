// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xcb_cursor.h"
#include <cstdlib>

namespace platform {

// Opens the server's cursor font, builds a glyph cursor from it and closes the font again; each
// request is checked with its own round trip, so a failure comes back here as XCB_CURSOR_NONE and
// not later as an error event.
xcb_cursor_t createFontCursor(xcb_connection_t* connection, std::uint16_t shape)
{
    // sizeof minus one, because the name length sent to the server leaves out the terminating NUL.
    static const char kFontName[] = "cursor";
    const xcb_font_t font = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_open_font_checked(connection, font, sizeof kFontName - 1, kFontName));
    if (error != nullptr) {
        std::free(error);
        return XCB_CURSOR_NONE;
    }
    // In the cursor font each shape's mask is the glyph after it.
    const xcb_cursor_t cursor = xcb_generate_id(connection);
    // Shape 60, for example, takes its image from glyph 60 and its mask from glyph 61, with a
    // black foreground (0,0,0) and a white background (0xFFFF each).
    error = xcb_request_check(connection,
                              xcb_create_glyph_cursor_checked(connection, cursor, font, font, shape,
                                                              static_cast<std::uint16_t>(shape + 1), 0, 0, 0,
                                                              0xFFFF, 0xFFFF, 0xFFFF));
    // The font is closed on both paths, so no font id is left open whether or not the cursor was
    // made.
    xcb_close_font(connection, font);
    if (error != nullptr) {
        std::free(error);
        return XCB_CURSOR_NONE;
    }
    return cursor;
}

} // namespace platform
