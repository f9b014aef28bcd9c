// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xdnd_selection.h"
#include <cstring>

namespace platform {

void answerSelectionRequest(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                            const XdndAtoms& atoms, const DragOffer& offer)
{
    xcb_selection_notify_event_t reply {};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request.time;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = XCB_ATOM_NONE;

    const std::string* data = nullptr;
    if (request.selection == atoms.selection) {
        if (request.target == atoms.uriList)
            data = &offer.uriList;
        else if (request.target == atoms.plainText)
            data = &offer.plainText;
    }
    if (data != nullptr) {
        // Requestors from before the property field was required pass None.
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            static_cast<std::uint32_t>(data->size()), data->data());
        reply.property = property;
    }
    // An event sent is always 32 bytes, whatever the structure's size.
    char wire[32] = {};
    static_assert(sizeof(reply) <= sizeof(wire), "an X event fits in 32 bytes");
    std::memcpy(wire, &reply, sizeof(reply));
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire);
}

} // namespace platform
