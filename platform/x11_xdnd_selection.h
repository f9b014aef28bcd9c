// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "x11_drag.h"
#include "x11_xdnd_atoms.h"
#include <xcb/xcb.h>

namespace platform {

// Answers a drop target's request on the drag selection, as X's selection
// conventions ask of every owner: the offered types ("text/uri-list",
// "text/plain") give the data; "TARGETS" gives the list of the targets
// answered here (those two, "TARGETS" and "TIMESTAMP"), as atoms;
// "TIMESTAMP" gives `selectionTime`, the server time the selection was taken,
// as an integer. Every other request, and any on another selection, is
// refused (property None). The requestor is always told with a
// SelectionNotify. A requestor that has gone meanwhile only earns an error
// event, which the drag ignores.
void answerSelectionRequest(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                            const XdndAtoms& atoms, const DragOffer& offer, xcb_timestamp_t selectionTime);

} // namespace platform
