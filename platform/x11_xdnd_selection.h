// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "x11_drag.h"
#include "x11_xdnd_atoms.h"
#include <xcb/xcb.h>

namespace platform {

// Answers a drop target's request for the drag's data: for the drag selection
// and one of the offered types ("text/uri-list", "text/plain") the data goes
// into the requestor's property; every other request is refused (property
// None). The requestor is always told with a SelectionNotify. A requestor
// that has gone meanwhile only earns an error event, which the drag ignores.
void answerSelectionRequest(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                            const XdndAtoms& atoms, const DragOffer& offer);

} // namespace platform
