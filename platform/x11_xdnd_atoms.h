// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <xcb/xcb.h>

namespace platform {

// The atoms of the X drag-and-drop protocol and of the offered data types.
struct XdndAtoms {
    xcb_atom_t aware, proxy, selection;
    xcb_atom_t enter, position, status, leave, drop, finished;
    xcb_atom_t actionCopy;
    xcb_atom_t uriList, plainText;
};

// Interns them all in one round trip. False when the server refuses any.
bool internXdndAtoms(xcb_connection_t* connection, XdndAtoms& out);

} // namespace platform
