// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "x11_drag.h"
#include "x11_xdnd_atoms.h"
#include <X11/Xlib.h>

namespace platform {

// Answers a drop target's request for the drag's data: for the drag selection
// and one of the offered types ("text/uri-list", "text/plain") the data goes
// into the requestor's property; every other request is refused (property
// None). The requestor is always told with a SelectionNotify.
void answerSelectionRequest(Display* display, const XSelectionRequestEvent& request,
                            const XdndAtoms& atoms, const DragOffer& offer);

} // namespace platform
