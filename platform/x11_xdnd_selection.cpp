// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xdnd_selection.h"
#include <cstring>

namespace platform {
namespace {

// Writes one answer into the requestor's property; the property named.
xcb_atom_t answerInto(xcb_connection_t* connection, const xcb_selection_request_event_t& request, xcb_atom_t type,
                      std::uint8_t format, std::uint32_t count, const void* data)
{
    // Requestors from before the property field was required pass None.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    // Replace mode overwrites anything already in the requestor's property. The count is in units
    // of the format: bytes for format 8, 32-bit items for format 32.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, type, format, count, data);
    return property;
}

} // namespace

void answerSelectionRequest(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                            const XdndAtoms& atoms, const DragOffer& offer, xcb_timestamp_t selectionTime)
{
    // The reply starts as a refusal (property None). Only a branch that writes data sets the
    // property, so an unknown target or another selection leaves the refusal in place.
    xcb_selection_notify_event_t reply {};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request.time;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = XCB_ATOM_NONE;

    if (request.selection == atoms.selection) {
        if (request.target == atoms.uriList || request.target == atoms.plainText) {
            // The answer's type is the target that was asked for, and format 8 sends the string's
            // bytes as they are. An empty string still gets an answer, as a zero-length property,
            // not a refusal.
            const std::string& data = request.target == atoms.uriList ? offer.uriList : offer.plainText;
            reply.property = answerInto(connection, request, request.target, 8,
                                        static_cast<std::uint32_t>(data.size()), data.data());
        } else if (request.target == atoms.targets) {
            // These four must match the targets the surrounding branches answer. A target added to
            // one place has to be added to the other.
            const xcb_atom_t answered[] = {atoms.uriList, atoms.plainText, atoms.targets, atoms.timestamp};
            reply.property = answerInto(connection, request, XCB_ATOM_ATOM, 32,
                                        sizeof answered / sizeof answered[0], answered);
        } else if (request.target == atoms.timestamp) {
            // The property data are read as 32-bit items from this address, so the time goes into
            // a 32-bit local.
            const std::uint32_t taken = selectionTime;
            reply.property = answerInto(connection, request, XCB_ATOM_INTEGER, 32, 1, &taken);
        }
    }
    // An event sent is always 32 bytes, whatever the structure's size.
    char wire[32] = {};
    static_assert(sizeof(reply) <= sizeof(wire), "an X event fits in 32 bytes");
    // Copying into the zeroed buffer leaves the bytes past the structure at zero, and the send
    // never reads beyond `reply`.
    std::memcpy(wire, &reply, sizeof(reply));
    // With propagation off and an empty event mask, X delivers the event to the client that
    // created the requestor window.
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire);
}

} // namespace platform
