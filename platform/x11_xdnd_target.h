// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "x11_xdnd_atoms.h"
#include <xcb/xcb.h>

namespace platform {

// A window that takes part in X drag and drop as a target.
struct XdndTarget {
    xcb_window_t window = XCB_WINDOW_NONE;    // the window the messages are about
    xcb_window_t messenger = XCB_WINDOW_NONE; // where they are sent: the window itself or its proxy
    int version = 0;                          // the protocol version both sides speak
};

// The drop target under a root-window position: the outermost window on the
// path from the root down to the pointer that declares XdndAware (version 3 or
// later). The root itself (a desktop that takes drops through a proxy) only
// when no window at all is under the pointer: a window that takes no drops
// (a terminal, the editor's own) is where the user lets go, and a drop there
// must not land on the desktop behind it. A window's XdndProxy is honoured
// when the proxy points to itself; its XdndAware then counts and it receives
// the messages. No window: all None. A window that vanishes while it is asked
// counts as no window.
XdndTarget findXdndTarget(xcb_connection_t* connection, xcb_window_t root, int rootX, int rootY,
                          const XdndAtoms& atoms);

} // namespace platform
