// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <xcb/xcb.h>

namespace platform {

// The atoms of the X drag-and-drop protocol, of the offered data types and of
// the two targets every selection owner answers (the list of its targets and
// the time it took the selection).
struct XdndAtoms {
    xcb_atom_t aware, proxy, selection;
    xcb_atom_t enter, position, status, leave, drop, finished;
    xcb_atom_t actionCopy;
    xcb_atom_t uriList, plainText;
    xcb_atom_t targets, timestamp;
};

// Interns them all in one round trip. False when the server refuses any.
bool internXdndAtoms(xcb_connection_t* connection, XdndAtoms& out);

} // namespace platform
