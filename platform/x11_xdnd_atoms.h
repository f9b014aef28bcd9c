// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <X11/Xlib.h>

namespace platform {

// The atoms of the X drag-and-drop protocol and of the offered data types.
struct XdndAtoms {
    Atom aware, proxy, selection;
    Atom enter, position, status, leave, drop, finished;
    Atom actionCopy;
    Atom uriList, plainText;
};

// Interns them all in one round trip. False when the server refuses.
bool internXdndAtoms(Display* display, XdndAtoms& out);

} // namespace platform
